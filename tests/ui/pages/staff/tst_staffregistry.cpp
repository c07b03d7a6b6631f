// The staff registry tab offscreen: the register's cells, inks and totals, the department filter,
// the staff form (the staff number and login it proposes from the rows listed, the subjects it
// ticks, the homeroom it shows and where a saved homeroom is written), the login every saved
// member gets and the one a removed member loses, and a refusal keeping the form open with what
// was typed.

#include "StaffFixture.h"
#include "core/accounts/UserRecord.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/payroll/PayrollRecords.h"
#include "core/staff/StaffStore.h"
#include "support/EngineSentence.h"
#include "ui/pages/staff/ClassStreamsTab.h"
#include "ui/pages/staff/StaffPage.h"
#include "ui/pages/staff/StaffRegistryTab.h"
#include "ui/widgets/MultiSelectComboBox.h"
#include "ui/widgets/ThemeTokens.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

const QString kStaffPassword = u"Kilima-2026!"_s;

struct Member {
    QString staffNo;
    QString name;
    QString department = u"Teaching"_s;
    QString homeroom;
    QString username;
    QString subjects;
    QString status = u"Active"_s;
    double tpad = 85.0;
    double salary = 0.0;
};

// A member as a plain row, without a login: the register reads what is stored, however it came.
int addMember(const Member &m) {
    QSqlQuery query(DatabaseManager::instance()->database());
    query.prepare(
        u"INSERT INTO staff (staff_no, full_name, tsc_number, role_department, phone, email, "
        "qualification, tpad_score, basic_salary, status, assigned_class, network_username, "
        "teaching_subjects) VALUES (?, ?, 'TSC-' || ?, ?, '0712 000 111', '', 'B.Ed (Arts)', ?, ?, ?, "
        "?, ?, ?)"_s);
    // The columns hold text, never NULL: an unset text is stored empty.
    const auto text = [](const QString &value) { return value.isNull() ? QStringLiteral("") : value; };
    for (const QVariant &value :
         QVariantList{m.staffNo, m.name, m.staffNo, text(m.department), m.tpad, m.salary, m.status,
                      text(m.homeroom), text(m.username), text(m.subjects)})
        query.addBindValue(value);
    return query.exec() ? query.lastInsertId().toInt() : 0;
}

bool addSubjects(const QStringList &names) {
    int n = 0;
    for (const QString &name : names) {
        SubjectRecord subject;
        subject.code = u"S%1"_s.arg(++n);
        subject.name = name;
        subject.department = u"General"_s;
        if (!DatabaseManager::instance()->saveSubject(subject)) return false;
    }
    return true;
}

// "staff no|name|department|homeroom|login|subjects|status" of every stored member, by id.
QStringList storedStaff() {
    return queryRows(DatabaseManager::instance()->database(),
                     u"SELECT staff_no, full_name, role_department, assigned_class, network_username, "
                     "teaching_subjects, status FROM staff ORDER BY id"_s);
}

// "login|full name|active" of every account but the fixture's own.
QStringList accounts() {
    return queryRows(
        DatabaseManager::instance()->database(),
        u"SELECT username, full_name, active FROM users WHERE username <> 'wkamau' ORDER BY id"_s);
}

void readWithFirstRowCurrent(StaffRegistryTab &tab) {
    tab.refresh();
    tab.staffTable()->setCurrentIndex(tab.staffTable()->model()->index(0, 0));
}

// Whether the login signs in with the password; the principal stays the one signed in.
bool signsIn(const QString &login, const QString &password) {
    DatabaseManager *dbm = DatabaseManager::instance();
    const UserRecord before = dbm->currentUser();
    const bool in = dbm->authenticateUser(login, password);
    dbm->setCurrentUser(before);
    return in;
}

QString staffNumberProposed(QDialog *dialog) {
    return field<QLineEdit>(dialog, "staffNoEdit")->text() + u'|' +
           field<QLineEdit>(dialog, "usernameEdit")->text();
}

} // namespace

class StaffRegistryTest : public PageTest<StaffFixture> {
    Q_OBJECT

    QStringList titles() const { return messageTitles(m_fixture->prompts); }
    QString lastText() const { return lastMessageText(m_fixture->prompts); }
    // Grace Otieno added through the desk's form.
    void addGrace(StaffRegistryTab &tab) {
        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            field<QLineEdit>(dialog, "fullNameEdit")->setText(u"Grace Otieno"_s);
            field<QDoubleSpinBox>(dialog, "salarySpin")->setValue(45000);
            return clickAction(dialog, "saveStaffButton");
        };
        tab.onAddStaff();
    }

protected:
    // Every login the tests make takes the school's own staff password.
    void setUpFixture() override {
        PageTest<StaffFixture>::setUpFixture();
        QVERIFY(DatabaseManager::instance()->setSecretSetting(u"default_staff_password"_s, kStaffPassword));
    }

private slots:
    // A member without a homeroom is a subject specialist, as is one whose homeroom reads so;
    // neither counts as a class teacher. No subjects show the department; no login shows a dash;
    // markup in a name or subjects is shown as typed, in the cell and its tip.
    void registerCells() {
        QVERIFY(addMember({.staffNo = u"STF-001"_s,
                           .name = u"Amina Otieno"_s,
                           .department = u"Languages"_s,
                           .homeroom = u"Grade 4 (East)"_s,
                           .username = u"aotieno"_s,
                           .subjects = u"English, <b>Kiswahili</b>"_s,
                           .tpad = 88.5,
                           .salary = 45000.5}));
        QVERIFY(addMember({.staffNo = u"STF-002"_s,
                           .name = u"<i>Baraka</i> Njoroge"_s,
                           .department = u"Mathematics & Computing"_s,
                           .tpad = 70.0,
                           .salary = 30000.0}));
        QVERIFY(addMember({.staffNo = u"STF-003"_s,
                           .name = u"Chebet Rono"_s,
                           .homeroom = u"Subject Specialist"_s,
                           .tpad = 90.0,
                           .salary = 25000.0}));
        StaffRegistryTab tab;
        tab.refresh();
        QTableView *table = tab.staffTable();
        const LocalizationManager *money = LocalizationManager::instance();
        QCOMPARE(headerTexts(table),
                 (QStringList{u"Staff No"_s, u"Full Name"_s, u"TSC Number"_s, u"Homeroom Class Assigned"_s,
                              u"Department"_s, u"Teaching Subjects Assigned"_s, u"Network Account"_s,
                              u"Qualification"_s, u"Phone"_s, u"TPAD Score (%)"_s,
                              u"Basic Salary (%1)"_s.arg(money->currencyCode())}));
        QCOMPARE(
            rowTexts(table, 0),
            (QStringList{u"STF-001"_s, u"Amina Otieno"_s, u"TSC-STF-001"_s, u"Grade 4 (East)"_s,
                         u"Languages"_s, u"English, <b>Kiswahili</b>"_s, u"@aotieno"_s, u"B.Ed (Arts)"_s,
                         u"0712 000 111"_s, u"88.5%"_s, money->formatCurrency(Money::fromCents(4500050))}));
        QCOMPARE(rowTexts(table, 1).mid(1, 6),
                 (QStringList{u"<i>Baraka</i> Njoroge"_s, u"TSC-STF-002"_s, u"Subject Specialist"_s,
                              u"Mathematics & Computing"_s, u"Mathematics & Computing"_s, u"—"_s}));
        QCOMPARE(rowTexts(table, 2).at(3), u"Subject Specialist"_s);
        // The tip is markup, so the member's own text is escaped in it.
        QCOMPARE(table->model()->index(0, 5).data(Qt::ToolTipRole).toString(),
                 Qt::convertFromPlainText(u"English, <b>Kiswahili</b>"_s));

        const QModelIndex homeroom = table->model()->index(0, 3);
        QCOMPARE(homeroom.data(Qt::ForegroundRole).value<QColor>(), themeColour("staff-homeroom-ink"));
        QVERIFY(homeroom.data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(!table->model()->index(1, 3).data(Qt::FontRole).value<QFont>().bold());
        QVERIFY(!table->model()->index(1, 3).data(Qt::ForegroundRole).isValid());
        for (int row = 0; row < 2; ++row)
            QCOMPARE(table->model()->index(row, 6).data(Qt::ForegroundRole).value<QColor>(),
                     themeColour("staff-account-ink"));
        QVERIFY(table->model()->index(1, 1).data(Qt::FontRole).value<QFont>().bold());

        QCOMPARE(tab.summary()->text(),
                 u"Total Staff: <b>3</b> | Class Teachers: <b>1</b> | Avg Appraisal: <b>82.8%</b> | Monthly "
                 "Payroll: <b>%1</b>"_s.arg(money->formatCurrency(Money::fromCents(10000050))));
    }

    // The department filter keeps a member whose department holds it in any letter case; the
    // search narrows first.
    void departmentFilter_data() {
        QTest::addColumn<QString>("department");
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("any letter case")
            << u"Languages & Linguistics"_s << QString() << QStringList{u"STF-001"_s, u"STF-003"_s};
        QTest::newRow("all departments")
            << u"All Departments"_s << QString() << QStringList{u"STF-001"_s, u"STF-002"_s, u"STF-003"_s};
        QTest::newRow("with a search")
            << u"Languages & Linguistics"_s << u"Rono"_s << QStringList{u"STF-003"_s};
        QTest::newRow("search alone") << u"All Departments"_s << u"maths"_s << QStringList{u"STF-002"_s};
    }
    void departmentFilter() {
        QFETCH(QString, department);
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        QVERIFY(addMember({.staffNo = u"STF-001"_s,
                           .name = u"Amina Otieno"_s,
                           .department = u"LANGUAGES & LINGUISTICS Dept"_s}));
        QVERIFY(addMember({.staffNo = u"STF-002"_s,
                           .name = u"Baraka Njoroge"_s,
                           .department = u"Mathematics & Computing"_s,
                           .subjects = u"Maths"_s}));
        QVERIFY(addMember(
            {.staffNo = u"STF-003"_s, .name = u"Chebet Rono"_s, .department = u"languages & linguistics"_s}));
        StaffRegistryTab tab;
        tab.refresh();
        QCOMPARE(tab.departmentFilter()->itemText(0), u"All Departments"_s);
        tab.departmentFilter()->setCurrentIndex(tab.departmentFilter()->findText(department));
        QVERIFY(tab.departmentFilter()->currentText() == department);
        tab.search()->setText(search);
        tab.refreshStaffRegistry();
        QStringList numbers;
        for (const StaffRecord &member : tab.staff())
            numbers << member.staff_no;
        QCOMPARE(numbers, shown);
    }

    // A new member's staff number and login follow the rows listed, not the members stored;
    // saved as proposed, the member gets that login.
    void proposedNumbers_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("five listed") << QString() << u"STF-006|staff6"_s;
        QTest::newRow("two listed") << u"Otieno"_s << u"STF-003|staff3"_s;
    }
    void proposedNumbers() {
        QFETCH(QString, search);
        QFETCH(QString, proposed);
        const QStringList names = {u"Amina Otieno"_s, u"Baraka Njoroge"_s, u"Chebet Rono"_s,
                                   u"Daudi Otieno"_s, u"Esther Mwangi"_s};
        // Numbered apart from the proposals, which can otherwise collide with a stored number.
        for (int n = 0; n < names.size(); ++n)
            QVERIFY(addMember({.staffNo = u"T-10%1"_s.arg(n + 1), .name = names.at(n)}));
        StaffRegistryTab tab;
        tab.search()->setText(search);
        tab.refresh();
        QString shown;
        QString tpad;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            DIALOG_COMPARE(dialog->windowTitle(), u"Add Staff / Class Teacher"_s);
            shown = staffNumberProposed(dialog);
            tpad = QString::number(field<QDoubleSpinBox>(dialog, "tpadSpin")->value());
            field<QLineEdit>(dialog, "fullNameEdit")->setText(u"Faith Kariuki"_s);
            field<QDoubleSpinBox>(dialog, "salarySpin")->setValue(45000);
            return clickAction(dialog, "saveStaffButton");
        };
        tab.onAddStaff();
        QCOMPARE(shown, proposed);
        QCOMPARE(tpad, u"90"_s);
        const QString login = proposed.section(u'|', 1);
        // A department nobody chose is none: the first one listed was stored for her.
        QCOMPARE(storedStaff().last(),
                 u"%1|Faith Kariuki|||%2||Active"_s.arg(proposed.section(u'|', 0, 0), login));
        QCOMPARE(accounts().last(), u"%1|Faith Kariuki|1"_s.arg(login));
    }

    // The login a saved member gets: the portal name typed (trimmed, small letters), else the last
    // word of the name; a name another person already signs in with gets a digit, and the box
    // names the login actually made. Every login takes the school's staff password, none a
    // built-in one.
    void loginOfASavedMember_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("login");
        QTest::newRow("typed with capitals and a blank") << u"  JOtieno "_s << u"jotieno"_s;
        QTest::newRow("cleared: last word of the name") << QString() << u"otieno"_s;
        QTest::newRow("derived name another person's") << u"taken"_s << u"otieno2"_s;
        QTest::newRow("the head's own login, saving their own row") << u"own"_s << u"wkamau"_s;
    }
    void loginOfASavedMember() {
        QFETCH(QString, typed);
        QFETCH(QString, login);
        if (typed == u"taken"_s) {
            QVERIFY(exec(m_fixture->db(),
                         u"INSERT INTO users (username, full_name, role, password_salt, "
                         "password_hash, active, created_at) VALUES ('otieno', 'Peter Otieno', "
                         "'Teacher', 'pbkdf2_v1', 'x', 1, '2026-01-01T08:00:00')"_s));
            typed.clear();
        }
        // The signed-in principal adds their own row, naming the login they sign in with.
        const bool ownLogin = typed == u"own"_s;
        if (ownLogin) typed = u"wkamau"_s;
        const QString name = ownLogin ? u"Wanjiru Kamau"_s : u"Grace Wanjiru Otieno"_s;
        StaffRegistryTab tab;
        tab.refresh();
        m_fixture->prompts.onDialog = [&typed, &name](QDialog *dialog) {
            field<QLineEdit>(dialog, "fullNameEdit")->setText(name);
            field<QLineEdit>(dialog, "usernameEdit")->setText(typed);
            field<QDoubleSpinBox>(dialog, "salarySpin")->setValue(45000);
            return clickAction(dialog, "saveStaffButton");
        };
        tab.onAddStaff();
        QCOMPARE(storedStaff().value(0).section(u'|', 4, 4), login);
        QVERIFY(ownLogin || accounts().contains(u"%1|Grace Wanjiru Otieno|1"_s.arg(login)));
        QCOMPARE(titles(), QStringList{u"information|Staff Saved"_s});
        const QString saved =
            u"Staff profile for %1 saved successfully.\nHomeroom Class: None "
            "(Subject Specialist)\nAssigned Subjects: All Departmental\nLogin: %2"_s.arg(name, login);
        QCOMPARE(lastText(), ownLogin
                                 ? saved + u" (it already existed; its password is unchanged)"_s
                                 : saved + u" (not yet given a password: a principal or administrator sets "
                                           "its first one in File \u2192 User Accounts\u2026)"_s);
        if (ownLogin) return;
        QCOMPARE(tab.staff().value(0).network_username, login);
        // The default staff password signs nobody in: the login waits for a head's first password.
        QVERIFY(!signsIn(login, kStaffPassword));
        QVERIFY(!signsIn(login, u"plimbow804"_s));
    }

    // A stored row that names no login, as a file from before rows named their logins holds it,
    // opens with the login the binding of accounts to staff rows gives it, not a made-up
    // "staffN": saved as shown, the member keeps that one login and its password. A row two
    // accounts are bound to (one with its person's password, an older one without whose full
    // name holds the member's) opens with the one its person uses, and no third login is made.
    void unnamedRowOpensWithItsOwnLogin_data() {
        QTest::addColumn<QString>("secondAccount");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("one account bound") << QString() << QStringList{u"kamau|Jane Kamau|1"_s};
        QTest::newRow("two accounts bound")
            << u"('teacher', 'Jane Kamau (CBC Coordinator)', 'Teacher', 'pbkdf2_v1', '', 1, '2024-01-01T08:00:00')"_s
            << QStringList{u"kamau|Jane Kamau|1"_s, u"teacher|Jane Kamau (CBC Coordinator)|1"_s};
    }
    void unnamedRowOpensWithItsOwnLogin() {
        QFETCH(QString, secondAccount);
        QFETCH(QStringList, after);
        QVERIFY(exec(m_fixture->db(), u"INSERT INTO users (username, full_name, role, password_salt, "
                                      "password_hash, active, created_at) VALUES ('kamau', 'Jane Kamau', "
                                      "'Teacher', 'pbkdf2_v1', '', 1, '2025-01-01T08:00:00')"_s +
                                          (secondAccount.isEmpty() ? QString() : u", "_s + secondAccount)));
        QVERIFY(DatabaseManager::instance()->setUserPassword(u"kamau"_s, u"Mwanzo#2026"_s, nullptr));
        QVERIFY(addMember({.staffNo = u"STF-007"_s, .name = u"Jane Kamau"_s}));
        StaffRegistryTab tab;
        readWithFirstRowCurrent(tab);
        QString shown;
        m_fixture->prompts.onDialog = [&shown](QDialog *dialog) {
            shown = field<QLineEdit>(dialog, "usernameEdit")->text();
            return clickAction(dialog, "saveStaffButton");
        };
        tab.onEditSelected();
        QCOMPARE(shown, u"kamau"_s);
        QCOMPARE(storedStaff().value(0).section(u'|', 4, 4), u"kamau"_s);
        QCOMPARE(accounts(), after);
        QVERIFY(DatabaseManager::instance()->verifyDeskUser(u"kamau"_s, u"Mwanzo#2026"_s));
    }

    // The subjects ticked as the form opens: the stored list, nothing the department's name holds;
    // a stored subject no longer active stays ticked, so an unchanged save keeps it.
    void subjectsTicked_data() {
        QTest::addColumn<QString>("subjects");
        QTest::addColumn<QString>("department");
        QTest::addColumn<QStringList>("ticked");
        QTest::newRow("stored list") << u"Mathematics, Physics"_s << u"Mathematics & Computing"_s
                                     << QStringList{u"Mathematics"_s, u"Physics"_s};
        QTest::newRow("none stored, a department naming one")
            << QString() << u"mathematics & computing"_s << QStringList();
        QTest::newRow("a subject no longer offered")
            << u" Physics ,,Latin"_s << QString() << QStringList{u"Physics"_s, u"Latin"_s};
        QTest::newRow("neither") << QString() << QString() << QStringList();
    }
    void subjectsTicked() {
        QFETCH(QString, subjects);
        QFETCH(QString, department);
        QFETCH(QStringList, ticked);
        QVERIFY(addSubjects({u"Mathematics"_s, u"Physics"_s, u"English"_s, u"Computer Studies"_s}));
        QVERIFY(addMember({.staffNo = u"STF-001"_s,
                           .name = u"Amina Otieno"_s,
                           .department = department,
                           .username = u"aotieno"_s,
                           .subjects = subjects}));
        StaffRegistryTab tab;
        readWithFirstRowCurrent(tab);
        QStringList shown;
        m_fixture->prompts.onDialog = [&shown](QDialog *dialog) {
            shown = field<MultiSelectComboBox>(dialog, "subjectsCombo")->selectedItems();
            return clickAction(dialog, "saveStaffButton");
        };
        tab.onEditSelected();
        QCOMPARE(shown, ticked);
        QCOMPARE(storedStaff().value(0).section(u'|', 5, 5), ticked.join(u", "_s));
    }

    // The homeroom shown is the class the school holds as the member's: the class whose class
    // teacher they are, else the stream of the stored class code, else the stored class as it
    // stands (a grade alone, a class no stream answers to), never a stream of the grade nobody
    // chose. Saved with only the phone changed, the member is active again and every class keeps
    // its class teacher, the member's homeroom, subjects and login account stay as they were, and
    // nothing is written of a class teacher.
    void homeroom_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("teacherOf");
        QTest::addColumn<QString>("shown");
        QTest::newRow("class teacher, a grade alone stored")
            << u"Grade 4"_s << u"kenyan_cbc East"_s << u"Grade 4 (East)"_s;
        QTest::newRow("class teacher of another than stored")
            << u"Grade 4 (West)"_s << u"kenyan_cbc East"_s << u"Grade 4 (East)"_s;
        QTest::newRow("class code") << u"Grade 4 (East)"_s << QString() << u"Grade 4 (East)"_s;
        QTest::newRow("grade alone") << u"Grade 4"_s << QString() << u"Grade 4"_s;
        QTest::newRow("no such stream") << u"Grade 9 (Old)"_s << QString() << u"Grade 9 (Old)"_s;
        QTest::newRow("none") << QString() << QString() << u"— None (Subject Specialist / Non-Homeroom) —"_s;
    }
    void homeroom() {
        QFETCH(QString, stored);
        QFETCH(QString, teacherOf);
        QFETCH(QString, shown);
        const QHash<QString, int> streams = {
            {u"generic East"_s,
             addStream(u"Grade 4"_s, u"East"_s, 45, 0, u"Unassigned"_s, u"Room 1"_s, u"generic"_s)},
            {u"kenyan_cbc East"_s, addStream(u"Grade 4"_s, u"East"_s)},
            {u"kenyan_cbc West"_s, addStream(u"Grade 4"_s, u"West"_s)}};
        QVERIFY(!streams.values().contains(0));
        const int member = addMember({.staffNo = u"STF-001"_s,
                                      .name = u"Amina Otieno"_s,
                                      .homeroom = stored,
                                      .username = u"aotieno"_s,
                                      .subjects = QString(),
                                      .status = u"Inactive"_s});
        QVERIFY(addSubjects({u"Mathematics"_s}));
        if (!teacherOf.isEmpty())
            QVERIFY(exec(m_fixture->db(),
                         u"UPDATE classes_and_streams SET class_teacher_id = %1, class_teacher_name = "
                         "'Amina Otieno' WHERE id = %2"_s.arg(member)
                             .arg(streams.value(teacherOf))));
        QVERIFY(exec(m_fixture->db(),
                     u"INSERT INTO users (username, full_name, role, password_salt, password_hash, active, "
                     "failed_attempts, locked_until, created_at) VALUES ('aotieno', '%1', 'Teacher', "
                     "'pbkdf2_v1', 'none', 1, 0, '', '2026-01-01T08:00:00')"_s.arg(
                         // As the program names a class teacher's login.
                         stored.isEmpty() ? u"Amina Otieno"_s : u"Amina Otieno (%1)"_s.arg(stored))));
        const QStringList accountsBefore = accounts();
        const QString teachersSql =
            u"SELECT id || ':' || class_teacher_id FROM classes_and_streams ORDER BY id"_s;
        const QStringList teachersBefore = queryRows(m_fixture->db(), teachersSql);
        StaffPage page;
        StaffRegistryTab *tab = page.staffRegistryTab();
        page.resize(kLaptopPage);
        page.showStaffRegistryTab();
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        tab->staffTable()->setCurrentIndex(tab->staffTable()->model()->index(0, 0));
        QString chosen;
        m_fixture->prompts.onDialog = [&chosen](QDialog *dialog) {
            DIALOG_COMPARE(dialog->windowTitle(), u"Edit Staff & Teaching Allocation"_s);
            chosen = field<QComboBox>(dialog, "homeroomCombo")->currentText();
            field<QLineEdit>(dialog, "phoneEdit")->setText(u"0722 333 444"_s);
            return clickAction(dialog, "saveStaffButton");
        };
        tab->onEditSelected();
        QCOMPARE(chosen, shown);
        QCOMPARE(storedStaff().value(0).section(u'|', 3, 3), stored);
        QCOMPARE(storedStaff().value(0).section(u'|', 5, 5), QString());
        QCOMPARE(storedStaff().value(0).section(u'|', 6, 6), u"Active"_s);
        QCOMPARE(queryRows(m_fixture->db(), teachersSql), teachersBefore);
        QCOMPARE(accounts(), accountsBefore);
        QCOMPARE(
            scalar(m_fixture->db(), u"SELECT COUNT(*) FROM audit_logs WHERE action = 'CLASS_TEACHER_SET'"_s)
                .toInt(),
            0);
    }

    // A homeroom chosen on the form moves the class teacher: the member takes the class chosen and
    // leaves the one held, saying so once; the classes tab reads it when next shown.
    void homeroomChosen() {
        const int east = addStream(u"Grade 4"_s, u"East"_s);
        const int west = addStream(u"Grade 4"_s, u"West"_s);
        const int member = addMember({.staffNo = u"STF-001"_s,
                                      .name = u"Amina Otieno"_s,
                                      .homeroom = u"Grade 4 (East)"_s,
                                      .username = u"aotieno"_s});
        QVERIFY(exec(
            m_fixture->db(),
            u"UPDATE classes_and_streams SET class_teacher_id = %1 WHERE id = %2"_s.arg(member).arg(east)));
        StaffPage page;
        StaffRegistryTab *tab = page.staffRegistryTab();
        page.showStaffRegistryTab();
        readWithFirstRowCurrent(*tab);
        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            auto *homeroom = field<QComboBox>(dialog, "homeroomCombo");
            homeroom->setCurrentIndex(homeroom->findText(u"Grade 4 (West)"_s));
            return clickAction(dialog, "saveStaffButton");
        };
        tab->onEditSelected();
        QCOMPARE(storedStaff().value(0).section(u'|', 3, 3), u"Grade 4 (West)"_s);
        QCOMPARE(scalar(m_fixture->db(),
                        u"SELECT class_teacher_id FROM classes_and_streams WHERE id = %1"_s.arg(east))
                     .toInt(),
                 0);
        QCOMPARE(scalar(m_fixture->db(),
                        u"SELECT class_teacher_id FROM classes_and_streams WHERE id = %1"_s.arg(west))
                     .toInt(),
                 member);
        QCOMPARE(
            scalar(m_fixture->db(), u"SELECT COUNT(*) FROM audit_logs WHERE action = 'CLASS_TEACHER_SET'"_s)
                .toInt(),
            1);
        QVERIFY(page.classesTab()->isStale());
        QCOMPARE(lastText().section(u'\n', 1, 1), u"Homeroom Class: Grade 4 (West)"_s);
    }

    // A homeroom typed into the form is read as an import reads a class cell: one of the school's
    // classes with its stream, or refused naming the classes to choose from, the form kept open and
    // nothing stored. Typed keys once chose the first class they began ("grade7" a Grade 7 stream
    // nobody named) or none at all ("7 West").
    void homeroomTyped_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("told");
        QTest::newRow("grade of two streams")
            << u"grade7"_s << QString() << u"choose one of Grade 7 East, Grade 7 West."_s;
        QTest::newRow("grade and stream") << u"7 West"_s << u"Grade 7 (West)"_s << QString();
        QTest::newRow("shortened") << u"g8w"_s << u"Grade 8 (West)"_s << QString();
        QTest::newRow("stream the grade has not")
            << u"7 North"_s << QString()
            << u"names no class of the school: choose one of Grade 7 East, Grade 7 West, Grade 8 West."_s;
        QTest::newRow("no class at all") << u"Form 9"_s << QString() << u"names no class of the school"_s;
    }
    void homeroomTyped() {
        QFETCH(QString, typed);
        QFETCH(QString, stored);
        QFETCH(QString, told);
        QVERIFY(addStream(u"Grade 7"_s, u"East"_s) > 0);
        QVERIFY(addStream(u"Grade 7"_s, u"West"_s) > 0);
        QVERIFY(addStream(u"Grade 8"_s, u"West"_s) > 0);
        QVERIFY(addMember({.staffNo = u"STF-001"_s, .name = u"Amina Otieno"_s, .username = u"aotieno"_s}) >
                0);
        StaffPage page;
        StaffRegistryTab *tab = page.staffRegistryTab();
        page.showStaffRegistryTab();
        readWithFirstRowCurrent(*tab);
        int result = -1;
        bool keptTyping = false;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            dialog->show();
            auto *homeroom = field<QComboBox>(dialog, "homeroomCombo");
            homeroom->setFocus(Qt::TabFocusReason);
            QTest::keyClick(homeroom, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(homeroom, typed);
            result = clickAction(dialog, "saveStaffButton");
            keptTyping = homeroom->currentText() == typed;
            return result;
        };
        tab->onEditSelected();
        if (told.isEmpty()) {
            QCOMPARE(result, int(QDialog::Accepted));
            QCOMPARE(storedStaff().value(0).section(u'|', 3, 3), stored);
            return;
        }
        QCOMPARE(result, int(QDialog::Rejected));
        QVERIFY(keptTyping);
        QCOMPARE(storedStaff().value(0).section(u'|', 3, 3), QString());
        QCOMPARE(messageTitles(m_fixture->prompts).value(0), u"warning|Homeroom Class"_s);
        QVERIFY2(lastText().contains(told), qPrintable(lastText()));
    }

    // A missing name or staff number, or a staff number another member has, says why over the
    // form and keeps it open with what was typed; nothing is stored and no login made. Put right,
    // the same form saves.
    void refusalKeepsTheForm_data() {
        QTest::addColumn<QString>("staffNo");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("text");
        QTest::newRow("no name") << u"STF-009"_s << u"  "_s << u"warning|Missing Required Fields"_s
                                 << u"Staff Full Name and Staff No are required."_s;
        QTest::newRow("no staff number")
            << u" "_s << u"Faith Kariuki"_s << u"warning|Missing Required Fields"_s
            << u"Staff Full Name and Staff No are required."_s;
        QTest::newRow("staff number taken") << u"STF-001"_s << u"Faith Kariuki"_s << u"critical|Save Failed"_s
                                            << u"UNIQUE constraint failed"_s;
    }
    void refusalKeepsTheForm() {
        QFETCH(QString, staffNo);
        QFETCH(QString, name);
        QFETCH(QString, title);
        QFETCH(QString, text);
        QVERIFY(addMember({.staffNo = u"STF-001"_s, .name = u"Amina Otieno"_s, .username = u"aotieno"_s}));
        const QStringList staffBefore = storedStaff();
        const QStringList accountsBefore = accounts();
        if (title.contains(u"Save Failed"_s))
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"UNIQUE constraint failed"_s));
        StaffRegistryTab tab;
        tab.refresh();
        bool keptOpen = false;
        QStringList staffAfter;
        QStringList accountsAfter;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            field<QLineEdit>(dialog, "staffNoEdit")->setText(staffNo);
            field<QLineEdit>(dialog, "fullNameEdit")->setText(name);
            field<QLineEdit>(dialog, "phoneEdit")->setText(u"0722 333 444"_s);
            field<QDoubleSpinBox>(dialog, "salarySpin")->setValue(52000);
            keptOpen = clickAction(dialog, "saveStaffButton") == QDialog::Rejected;
            staffAfter = storedStaff();
            accountsAfter = accounts();
            DIALOG_COMPARE(field<QLineEdit>(dialog, "staffNoEdit")->text(), staffNo);
            DIALOG_COMPARE(field<QLineEdit>(dialog, "fullNameEdit")->text(), name);
            DIALOG_COMPARE(field<QLineEdit>(dialog, "phoneEdit")->text(), u"0722 333 444"_s);
            DIALOG_COMPARE(field<QDoubleSpinBox>(dialog, "salarySpin")->value(), 52000.0);
            field<QLineEdit>(dialog, "staffNoEdit")->setText(u"STF-009"_s);
            field<QLineEdit>(dialog, "fullNameEdit")->setText(u"Faith Kariuki"_s);
            return clickAction(dialog, "saveStaffButton");
        };
        tab.onAddStaff();
        QVERIFY(keptOpen);
        QCOMPARE(staffAfter, staffBefore);
        QCOMPARE(accountsAfter, accountsBefore);
        QCOMPARE(titles().value(0), title);
        QVERIFY2(m_fixture->prompts.messages.value(0).text.contains(sentenceForEngineWords(text)),
                 qPrintable(m_fixture->prompts.messages.value(0).text));
        QCOMPARE(titles().value(1), u"information|Staff Saved"_s);
        QCOMPARE(storedStaff().last(), u"STF-009|Faith Kariuki|||staff2||Active"_s);
        QCOMPARE(tab.staff().last().basic_salary, Money::fromCents(5200000));
    }

    // Removing asks first with the member's name as typed and removes only on a yes; the removed
    // member's login is switched off and no longer signs in. A refused removal says so.
    void removeMember_data() {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<bool>("removed");
        QTest::newRow("yes") << true << false
                             << QStringList{u"question|Remove Staff"_s, u"information|Staff Removed"_s}
                             << true;
        QTest::newRow("no") << false << false << QStringList{u"question|Remove Staff"_s} << false;
        QTest::newRow("write lock held")
            << true << true << QStringList{u"question|Remove Staff"_s, u"critical|Failed"_s} << false;
    }
    void removeMember() {
        QFETCH(bool, yes);
        QFETCH(bool, locked);
        QFETCH(QStringList, shown);
        QFETCH(bool, removed);
        StaffRegistryTab tab;
        tab.refresh();
        m_fixture->prompts.onDialog = [](QDialog *dialog) {
            field<QLineEdit>(dialog, "fullNameEdit")->setText(u"<b>Grace</b> Otieno"_s);
            field<QDoubleSpinBox>(dialog, "salarySpin")->setValue(45000);
            return clickAction(dialog, "saveStaffButton");
        };
        tab.onAddStaff();
        QCOMPARE(lastText().section(u'\n', 0, 0),
                 u"Staff profile for <b>Grace</b> Otieno saved successfully."_s);
        QCOMPARE(m_fixture->prompts.messages.value(0).format, Qt::PlainText);
        m_fixture->prompts.messages.clear();
        QVERIFY(accounts().contains(u"staff1|<b>Grace</b> Otieno|1"_s));
        tab.staffTable()->setCurrentIndex(tab.staffTable()->model()->index(0, 0));

        std::unique_ptr<WriteObstacle> lock;
        if (locked) {
            lock = m_fixture->holdWriteLock();
            QVERIFY(lock->ok());
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(u"database is locked"_s));
        }
        m_fixture->prompts.answers.enqueue(yes);
        tab.onDeleteStaff();
        if (lock) QVERIFY(lock->lift());
        QCOMPARE(titles(), shown);
        QCOMPARE(
            m_fixture->prompts.messages.value(0).text,
            u"Are you sure you want to remove staff member '<b>Grace</b> Otieno' (Staff No: STF-001)?\n\n"
            "Their login \"staff1\" will be switched off."_s);
        if (locked)
            QVERIFY2(lastText().startsWith(u"Could not delete staff record.\n\n"_s), qPrintable(lastText()));
        QCOMPARE(storedStaff().size(), removed ? 0 : 1);
        QCOMPARE(tab.staff().size(), removed ? 0 : 1);
        QCOMPARE(accounts(), QStringList{u"staff1|<b>Grace</b> Otieno|%1"_s.arg(removed ? 0 : 1)});
    }

    // A member with a paid payslip is not removed: the box says how many payslips are kept and
    // offers to mark the member as left; Yes gives the status "Inactive" with its audit entry,
    // switches the login off and keeps the payroll register as filed; No changes nothing.
    void memberWithPayslipsIsKept_data() {
        QTest::addColumn<bool>("yes");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("marked as left")
            << true << QStringList{u"question|Staff Kept"_s, u"information|Staff Marked as Left"_s};
        QTest::newRow("left as is") << false << QStringList{u"question|Staff Kept"_s};
    }
    void memberWithPayslipsIsKept() {
        QFETCH(bool, yes);
        QFETCH(QStringList, shown);
        DatabaseManager *dbm = DatabaseManager::instance();
        StaffRegistryTab tab;
        tab.refresh();
        addGrace(tab);
        QCOMPARE(dbm->generateMonthlyPayroll(u"2026-12"_s, true), 1);
        QVERIFY(dbm->markPayslipPaid(dbm->fetchPayslips(u"2026-12"_s).value().value(0).id, u"BANK-12"_s));
        const QStringList payroll = queryRows(dbm->database(), u"SELECT * FROM staff_payslips ORDER BY id"_s);
        m_fixture->prompts.messages.clear();
        tab.refresh();
        tab.staffTable()->setCurrentIndex(tab.staffTable()->model()->index(0, 0));
        m_fixture->prompts.answers.enqueue(yes);
        tab.onDeleteStaff();
        QCOMPARE(titles(), shown);
        QCOMPARE(m_fixture->prompts.messages.value(0).text,
                 u"Grace Otieno (Staff No: STF-001) has 1 payslip on record. Removing the staff member would "
                 "delete those payslips too, so the record cannot be removed.\n\nMark Grace Otieno as "
                 "Inactive instead? Every payslip stays on record and the member leaves the payroll.\n\n"
                 "Their login \"staff1\" will be switched off."_s);
        QCOMPARE(queryRows(dbm->database(), u"SELECT * FROM staff_payslips ORDER BY id"_s), payroll);
        QCOMPARE(storedStaff().size(), 1);
        QCOMPARE(storedStaff().value(0).section(u'|', 6, 6), yes ? u"Inactive"_s : u"Active"_s);
        QCOMPARE(tab.staff().value(0).status, yes ? u"Inactive"_s : u"Active"_s);
        QCOMPARE(accounts(), QStringList{u"staff1|Grace Otieno|%1"_s.arg(yes ? 0 : 1)});
        QCOMPARE(
            queryRows(dbm->database(), u"SELECT action FROM audit_logs WHERE action = 'STAFF_LEFT'"_s).size(),
            yes ? 1 : 0);
    }

    // Payslips that could not be counted are no count of none: the desk asks nothing and says it
    // failed, and neither the desk nor the registry's own removal takes the member away.
    void unreadPayslipsRemoveNobody() {
        DatabaseManager *dbm = DatabaseManager::instance();
        StaffRegistryTab tab;
        tab.refresh();
        addGrace(tab);
        m_fixture->prompts.messages.clear();
        tab.staffTable()->setCurrentIndex(tab.staffTable()->model()->index(0, 0));
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE staff_payslips RENAME TO away"_s));
        tab.onDeleteStaff();
        QString error;
        const bool removed = dbm->staff().deleteStaff(tab.staff().value(0).id, &error);
        QVERIFY(exec(m_fixture->db(), u"ALTER TABLE away RENAME TO staff_payslips"_s));
        QCOMPARE(titles(), QStringList{u"critical|Failed"_s});
        // The database's words ("no such table: staff_payslips") go to the log, a sentence to the desk.
        QVERIFY2(lastText().contains(sentenceForEngineWords(u"no such table: staff_payslips"_s)),
                 qPrintable(lastText()));
        QVERIFY(!removed);
        QVERIFY2(error.contains(engineSentence(EngineTrouble::Other)), qPrintable(error));
        QCOMPARE(storedStaff().size(), 1);
        QCOMPARE(accounts(), QStringList{u"staff1|Grace Otieno|1"_s});
    }

    void actionsNeedARow() {
        QVERIFY(addMember({.staffNo = u"STF-001"_s, .name = u"Amina Otieno"_s}));
        StaffRegistryTab tab;
        tab.refresh();
        tab.onEditSelected();
        tab.onDeleteStaff();
        QCOMPARE(titles(), (QStringList{u"information|Select Staff"_s, u"warning|Select Staff"_s}));
        QCOMPARE(m_fixture->prompts.dialogTitles, QStringList());
        QCOMPARE(storedStaff().size(), 1);
        tab.staffTable()->setCurrentIndex(tab.staffTable()->model()->index(0, 1));
        emit tab.staffTable()->doubleClicked(tab.staffTable()->model()->index(0, 1));
        QCOMPARE(m_fixture->prompts.dialogTitles, QStringList{u"Edit Staff & Teaching Allocation"_s});
    }

    // The tab and its form on a laptop's screen in both themes: readable, no code cut.
    void screens() {
        QVERIFY(addStream(u"Grade 12 (Senior)"_s, u"Integrity"_s));
        QVERIFY(addSubjects({u"Mathematics"_s, u"Physics"_s, u"Chemistry"_s}));
        QVERIFY(addMember({.staffNo = u"STF-0042"_s,
                           .name = u"Wanjiku Nyambura Achieng-Odhiambo"_s,
                           .department = u"Pure & Applied Sciences"_s,
                           .homeroom = u"Grade 12 (Senior) (Integrity)"_s,
                           .username = u"wachieng-odhiambo"_s,
                           .subjects = u"Mathematics, Physics, Chemistry"_s,
                           .tpad = 91.25,
                           .salary = 128500.0}));
        QVERIFY(addMember({.staffNo = u"STF-0043"_s,
                           .name = u"Baraka Njoroge"_s,
                           .department = u"Languages & Linguistics"_s,
                           .tpad = 77.0,
                           .salary = 64000.0}));
        StaffPage page;
        page.resize(kLaptopPage);
        page.showStaffRegistryTab();
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        StaffRegistryTab *tab = page.staffRegistryTab();
        QCOMPARE(tab->staff().size(), 2);
        QStringList faults;
        m_fixture->prompts.onDialog = pictureEachForm(u"staff-member-form"_s, &faults);
        faults << pageFaultsInBothThemes(page, u"staff-registry"_s, [tab] {
            tab->staffTable()->setCurrentIndex(tab->staffTable()->model()->index(0, 0));
            tab->onEditSelected();
        });
        QCOMPARE(m_fixture->prompts.dialogTitles.size(), 2);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

QTEST_MAIN(StaffRegistryTest)
#include "tst_staffregistry.moc"
