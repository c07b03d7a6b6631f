// Nothing is written for a learner nobody chose. The demonstration school is opened page by page
// as the desk opens it, and every form that writes for one learner is opened through its own
// button: its learner box chooses nobody, and Save pressed on the untouched form is refused
// "No Learner Chosen" with the form left open and nothing written, though the form's amounts and
// marks, which start empty, are typed in. A teacher of no class (a cook's login is born a Teacher) is offered
// nobody in any of those forms, and the writers themselves refuse them every learner.

#include "DeskForms.h"
#include "core/gatepasses/GatePassRecords.h"
#include "core/gatepasses/GatePassStore.h"
#include "core/security/AccessPolicy.h"
#include "core/welfare/WelfareRecords.h"
#include "core/welfare/WelfareRegisterStore.h"
#include "devices/scanner/BarcodeScannerService.h"

#include "support/UnreadableColumn.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/LearnerChoiceBox.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QTableView>

#include <functional>
#include <memory>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// A login made a Teacher that no staff row stands for: it teaches no class.
UserRecord teacherOfNoClass() {
    return userWith(u"Teacher"_s, u"cook01"_s, u"Canteen Cook"_s);
}

// The learner boxes of the form a person can use.
QList<LearnerChoiceBox *> learnerBoxes(QDialog *dialog) {
    QList<LearnerChoiceBox *> boxes;
    for (LearnerChoiceBox *box : dialog->findChildren<LearnerChoiceBox *>())
        if (box->isVisibleTo(dialog) && box->isEnabled()) boxes << box;
    return boxes;
}

// The rows the register's table shows: the table of that name, or the page's first table shown.
int registerRows(QWidget *page, const QString &table) {
    for (QAbstractItemView *view : page->findChildren<QAbstractItemView *>())
        if (view->isVisibleTo(page) && view->model() && (table.isEmpty() || view->objectName() == table))
            return view->model()->rowCount();
    return -1;
}

// Whether the page says a register could not be read, in its summary or a warning.
bool saysUnread(QWidget *page, const ScriptedPrompts &prompts) {
    for (const ScriptedPrompts::Message &message : prompts.messages)
        if (message.title == u"Records Not Read"_s) return true;
    for (const QLabel *label : page->findChildren<QLabel *>())
        if (label->isVisibleTo(page) && label->text().contains(u"could not be read"_s)) return true;
    return false;
}

// A figure typed into every number box of the form that shows none, as a person fills the rest of
// the form: one above its minimum.
void typeEmptyFigures(QDialog *dialog) {
    for (QAbstractSpinBox *box : dialog->findChildren<QAbstractSpinBox *>()) {
        if (!box->isVisibleTo(dialog) || !box->isEnabled() ||
            readShownFigure(box).fault != FigureFault::Empty)
            continue;
        if (auto *decimal = qobject_cast<QDoubleSpinBox *>(box)) decimal->setValue(decimal->minimum() + 1);
        if (auto *whole = qobject_cast<QSpinBox *>(box)) whole->setValue(whole->minimum() + 1);
    }
}

// The form's learning area chosen, as a teacher chooses it first in a mark form.
void chooseSubjects(QDialog *dialog) {
    for (QComboBox *box : dialog->findChildren<QComboBox *>())
        if (box->objectName().contains(u"subject"_s, Qt::CaseInsensitive) && box->isVisibleTo(dialog) &&
            box->currentIndex() < 0 && box->count() > 0)
            box->setCurrentIndex(0);
}

// Makes the choice of the box a refusal gave the focus to, as a person answers it: the first entry
// of a list, a click on a tick, a time an hour from now typed into a date box. False when the
// focus is on none of those.
bool chooseFocused(QDialog *dialog) {
    for (QWidget *at = dialog->focusWidget(); at && at != dialog; at = at->parentWidget()) {
        if (auto *list = qobject_cast<QComboBox *>(at)) {
            list->setCurrentIndex(0);
            return true;
        }
        if (auto *tick = qobject_cast<QCheckBox *>(at)) {
            tick->click();
            return true;
        }
        if (auto *date = qobject_cast<QDateTimeEdit *>(at)) {
            typeIntoBox(date, Clock::currentDateTime().addSecs(3600).toString(date->displayFormat()));
            return true;
        }
    }
    return false;
}

// The first id a table of the school holds.
int firstId(const QString &table) {
    return scalar(DatabaseManager::instance()->database(), u"SELECT MIN(id) FROM %1"_s.arg(table)).toInt();
}

} // namespace

class LearnerFormsTest : public DeskFormTest {
    Q_OBJECT

    static void addLearnerForms(bool teacherReaches) {
        addFormColumns();
        const struct {
            const char *name;
            int page, tab;
            const char *button, *inner;
            bool teacher;
        } rows[] = {
            {"fee payment", FinancePageIndex, 0, "+ Record Payment", "", false},
            {"credit note", FinancePageIndex, 0, "Credit Note / Waiver", "", false},
            {"mark", AssessmentsPageIndex, -1, "+ Record Assessment", "", true},
            {"weighted mark", AssessmentsPageIndex, -1, "Multi-Paper / SBA Entry", "", true},
            {"project score", AssessmentsPageIndex, -1, "CBC Projects && Portfolios",
             "+ Record Project / Portfolio", true},
            {"boarding bed", WelfarePageIndex, 0, "Assign Boarder to Bed", "", true},
            {"bus rider", WelfarePageIndex, 1, "Assign Learner to Bus", "", true},
            {"sickbay visit", WelfarePageIndex, 2, "+ Log Sickbay Clinic Visit", "", true},
            {"discipline case", WelfarePageIndex, 3, "+ Log Discipline / Conduct Case", "", true},
            {"certificate handover", WelfarePageIndex, 3, "+ Record Certificate Handover", "", true},
            {"club member", WelfarePageIndex, 4, "Assign Learner to Club", "", true},
            {"pocket money", WelfarePageIndex, 5, "+ Deposit / Canteen Withdrawal", "", true},
            {"gate pass", AttendancePageIndex, 1, "+ Issue Gate Pass / Exeat", "", true},
            {"library loan", LibraryPageIndex, -1, "Issue Book to Learner", "", false},
        };
        for (const auto &row : rows)
            if (row.teacher || !teacherReaches)
                QTest::newRow(row.name) << row.page << row.tab << QString::fromUtf8(row.button)
                                        << QString::fromUtf8(row.inner) << QString() << false;
    }

    // The test's key clock: a scanner's keys come 5 ms apart, a person's 250 ms.
    qint64 m_now = 10000;

    void keys(const QString &text, int gapMs) {
        for (const QChar key : text) {
            m_now += gapMs;
            QTest::keyClick(QApplication::focusWidget(), key.toLatin1());
        }
        m_now += gapMs;
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }

private slots:
    // A card is one event. Card A and its Return, then card B and its Return straight after (the
    // first Return moved the focus on to the next field), then the rest of the form by keys alone
    // at a person's pace, each field ended by Return, and a click on Save: the record is learner
    // B's, with what was typed, and no field held a card's text.
    void secondCardThenKeysAloneIsForTheSecondLearner_data() {
        addFormColumns();
        QTest::addColumn<bool>("barcode");
        QTest::addColumn<QStringList>("typed");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected"); // %1: learner B's id
        const struct {
            const char *name;
            int page, tab;
            const char *button;
            QStringList typed;
            const char *stored, *expected;
        } forms[] = {
            {"payment",
             FinancePageIndex,
             0,
             "+ Record Payment",
             {u""_s, u"QK12ABC"_s, u""_s, u"500"_s},
             "SELECT student_id || '|' || reference_code || '|' || amount FROM fee_transactions WHERE "
             "tx_type = 'PAYMENT' ORDER BY id DESC LIMIT 1",
             "%1|QK12ABC|500.0"},
            {"credit note",
             FinancePageIndex,
             0,
             "Credit Note / Waiver",
             {u"Billing correction"_s, u"300"_s, u"MIN-7"_s},
             "SELECT student_id || '|' || votehead || '|' || reference_code || '|' || amount FROM "
             "fee_transactions WHERE tx_type = 'CREDIT_NOTE' ORDER BY id DESC LIMIT 1",
             "%1|Billing correction|MIN-7|300.0"},
            {"sickbay visit",
             WelfarePageIndex,
             2,
             "+ Log Sickbay Clinic Visit",
             {u"Fever"_s, u"Malaria"_s},
             "SELECT student_id || '|' || symptoms || '|' || diagnosis FROM sickbay_visits ORDER BY id DESC "
             "LIMIT 1",
             "%1|Fever|Malaria"},
            {"gate pass",
             AttendancePageIndex,
             1,
             "+ Issue Gate Pass / Exeat",
             {u"O"_s, u"Dental visit"_s},
             "SELECT student_id || '|' || pass_type || '|' || reason FROM gate_passes ORDER BY id DESC LIMIT "
             "1",
             "%1|Official Function|Dental visit"},
            {"pocket money",
             WelfarePageIndex,
             5,
             "+ Deposit / Canteen Withdrawal",
             {u"D"_s, u"500"_s, u"C"_s, u"QK77XYZ"_s},
             "SELECT student_id || '|' || tx_type || '|' || ref_code || '|' || amount FROM "
             "pocket_money_ledger "
             "ORDER BY id DESC LIMIT 1",
             "%1|DEPOSIT|QK77XYZ|500.0"},
        };
        for (const auto &form : forms)
            for (const bool barcode : {false, true})
                QTest::newRow(
                    qPrintable(QString::fromLatin1(form.name) + (barcode ? u", barcode"_s : u", QR"_s)))
                    << form.page << form.tab << QString::fromUtf8(form.button) << QString() << QString()
                    << false << barcode << form.typed << QString::fromLatin1(form.stored)
                    << QString::fromLatin1(form.expected);
    }
    void secondCardThenKeysAloneIsForTheSecondLearner() {
        QFETCH(bool, barcode);
        QFETCH(QStringList, typed);
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        BarcodeScannerService::instance()->setKeyClock([this] { return m_now; });
        const QSqlDatabase db = DatabaseManager::instance()->database();
        const auto cardOf = [&](int id) {
            const QString admission =
                scalar(db, u"SELECT admission_no FROM students WHERE id = %1"_s.arg(id)).toString();
            const QString upi =
                scalar(db, u"SELECT nemis_upi FROM students WHERE id = %1"_s.arg(id)).toString();
            return barcode ? admission + u'-' + upi : u"QUELLORA|ID|%1|%2|2026"_s.arg(admission, upi);
        };
        QStringList faults;
        QStringList cards;
        int second = 0;
        bool looked = false;
        const QStringList forms = openForm([&](QDialog *dialog) {
            // A receipt or a notice that follows the save is not the form under test.
            if (looked) return;
            looked = true;
            auto *box = dialog->findChild<LearnerChoiceBox *>(u"learnerBox"_s);
            if (!box || box->learners().size() < 2) {
                faults << u"no form with two learners to scan"_s;
                return;
            }
            second = box->learners().at(1).id;
            cards = {cardOf(box->learners().at(0).id), cardOf(second)};
            // The clerk at the form, in its learner box.
            dialog->activateWindow();
            box->setFocus(Qt::TabFocusReason);
            if (!QTest::qWaitFor([&] { return QApplication::focusWidget() == box; })) {
                faults << u"the learner box never had the keyboard"_s;
                return;
            }
            for (const QString &card : std::as_const(cards))
                keys(card, 5);
            for (const QString &text : typed)
                keys(text, 250);
            for (QWidget *field : dialog->findChildren<QWidget *>()) {
                const auto *line = qobject_cast<QLineEdit *>(field);
                const auto *plain = qobject_cast<QPlainTextEdit *>(field);
                const QString text = line ? line->text() : plain ? plain->toPlainText() : QString();
                for (const QString &card : std::as_const(cards))
                    if (!text.isEmpty() && (text.contains(card, Qt::CaseInsensitive) ||
                                            text.contains(u"QUELLORA"_s, Qt::CaseInsensitive)))
                        faults << u"%1 holds \"%2\""_s.arg(field->objectName(), text);
            }
            // What no card or key above chose (a tick, a return time) is chosen where Save points.
            for (int choice = 0; choice < 5; ++choice) {
                const qsizetype told = m_fixture->prompts.messages.size();
                if (!clickSave(dialog) && !clickDefault(dialog)) {
                    faults << u"no Save"_s;
                    return;
                }
                if (!dialog->isVisible() || m_fixture->prompts.messages.size() == told ||
                    m_fixture->prompts.messages.last().title != u"Choice Not Made"_s)
                    break;
                if (!chooseFocused(dialog)) {
                    faults << u"nothing chosen where Save pointed"_s;
                    return;
                }
            }
        });
        BarcodeScannerService::instance()->setKeyClock({});
        QVERIFY2(looked, qPrintable(u"forms: %1; told: %2"_s.arg(forms.join(u", "_s),
                                                                 toldTitles(m_fixture->prompts))));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
        const QString told =
            m_fixture->prompts.messages.isEmpty() ? QString() : m_fixture->prompts.messages.last().text;
        QVERIFY2(scalar(db, stored).toString() == expected.arg(second),
                 qPrintable(u"stored \"%1\" for learner %2; told: %3"_s.arg(scalar(db, stored).toString())
                                .arg(second)
                                .arg(told)));
    }

    void untouchedFormStoresNothing_data() { addLearnerForms(false); }
    void untouchedFormStoresNothing() {
        QStringList faults;
        int boxes = 0;
        const QStringList forms = openForm([&](QDialog *dialog) {
            for (const LearnerChoiceBox *box : learnerBoxes(dialog)) {
                ++boxes;
                if (box->count() == 0) faults << u"the box lists nobody"_s;
                if (box->currentLearnerId() != 0) faults << u"opens on %1"_s.arg(box->currentText());
            }
            typeEmptyFigures(dialog);
            const qint64 changes = totalChanges();
            const qsizetype told = m_fixture->prompts.messages.size();
            if (!clickSave(dialog) && !clickDefault(dialog)) {
                faults << u"no Save"_s;
                return;
            }
            if (!dialog->isVisible() || dialog->result() == QDialog::Accepted) faults << u"the form closed"_s;
            if (totalChanges() != changes) faults << u"Save wrote to the file"_s;
            const QString title = m_fixture->prompts.messages.size() > told
                                      ? m_fixture->prompts.messages.last().title
                                      : QString();
            if (title != u"No Learner Chosen"_s) faults << u"told \"%1\""_s.arg(title);
        });
        QVERIFY2(boxes > 0, qPrintable(u"forms: %1; told: %2"_s.arg(forms.join(u", "_s),
                                                                    toldTitles(m_fixture->prompts))));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
    }

    // A choice with no safe default starts unchosen: the form with its learner, figures and subject
    // given but the rest untouched is refused at Save naming each box nobody chose, one at a time
    // as each is then made, with the form open and nothing written. Left as it opened, the forms
    // stored the first route (then billed), pass type, wallet entry, reason, severity and
    // category, a return time, a tick to send an SMS, and an exam type nobody chose.
    void untouchedChoiceIsNamed_data() {
        addFormColumns();
        QTest::addColumn<QString>("named");
        const struct {
            const char *name;
            int page, tab;
            const char *button, *named;
        } rows[] = {
            {"bus rider", WelfarePageIndex, 1, "Assign Learner to Bus", "Bus Route"},
            {"gate pass", AttendancePageIndex, 1, "+ Issue Gate Pass / Exeat",
             "Pass Type|Expected Return|Dispatch Instant SMS Alert to Guardian Phone"},
            {"sickbay visit", WelfarePageIndex, 2, "+ Log Sickbay Clinic Visit",
             "Send Immediate SMS Alert to Parent / Guardian"},
            {"pocket money", WelfarePageIndex, 5, "+ Deposit / Canteen Withdrawal", "Transaction Type"},
            {"credit note", FinancePageIndex, 0, "Credit Note / Waiver", "Waiver / Credit Reason"},
            {"discipline case", WelfarePageIndex, 3, "+ Log Discipline / Conduct Case", "Severity"},
            {"expense voucher", FinancePageIndex, 1, "+ Record Expense Voucher", "Votehead / Category"},
            {"mark", AssessmentsPageIndex, -1, "+ Record Assessment", "Exam Type"},
            {"weighted mark", AssessmentsPageIndex, -1, "Multi-Paper / SBA Entry", "Exam Type"},
        };
        for (const auto &row : rows)
            QTest::newRow(row.name) << row.page << row.tab << QString::fromUtf8(row.button) << QString()
                                    << QString() << false << QString::fromUtf8(row.named);
    }
    void untouchedChoiceIsNamed() {
        QFETCH(QString, named);
        QStringList faults;
        QStringList asked;
        const QStringList forms = openForm([&](QDialog *dialog) {
            chooseFirstLearners(dialog);
            typeEmptyFigures(dialog);
            chooseSubjects(dialog);
            for (int choice = 0; choice < 5; ++choice) {
                const qint64 changes = totalChanges();
                const qsizetype told = m_fixture->prompts.messages.size();
                if (!clickSave(dialog) && !clickDefault(dialog)) {
                    faults << u"no Save"_s;
                    return;
                }
                const ScriptedPrompts::Message said = m_fixture->prompts.messages.size() > told
                                                          ? m_fixture->prompts.messages.last()
                                                          : ScriptedPrompts::Message();
                if (said.title != u"Choice Not Made"_s) return;
                const QString box =
                    said.text.section(u'"', 1, 1).isEmpty()
                        ? said.text.section(u':', 0, 0).mid(QStringLiteral("Choose the ").size())
                        : said.text.section(u'"', 1, 1);
                asked << box;
                if (!dialog->isVisible() || dialog->result() == QDialog::Accepted)
                    faults << u"the form closed on %1"_s.arg(box);
                if (totalChanges() != changes) faults << u"Save wrote with %1 unchosen"_s.arg(box);
                if (!chooseFocused(dialog)) {
                    faults << u"the focus is not on %1"_s.arg(box);
                    return;
                }
            }
        });
        QVERIFY2(!forms.isEmpty(), qPrintable(u"told: "_s + toldTitles(m_fixture->prompts)));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
        QCOMPARE(asked.join(u'|'), named);
    }

    // A learner of a class without a stream is offered on each learner form by the grade alone:
    // no blank stands where the stream would ("Grade 10 )").
    void learnerOfNoStreamIsOfferedByTheGrade_data() { addLearnerForms(false); }
    void learnerOfNoStreamIsOfferedByTheGrade() {
        QVERIFY(exec(DatabaseManager::instance()->database(),
                     u"UPDATE students SET stream = '' WHERE id = %1"_s.arg(firstId(u"students"_s))));
        QStringList faults;
        int offered = 0;
        const QStringList forms = openForm([&](QDialog *dialog) {
            for (const LearnerChoiceBox *box : learnerBoxes(dialog))
                for (const LearnerChoice &learner : box->learners()) {
                    ++offered;
                    if (learner.tail.contains(u" )"_s) ||
                        (!learner.tail.isEmpty() && learner.tail.back().isSpace()))
                        faults << u"\"%1\""_s.arg(learner.full_name + learner.tail);
                }
        });
        QVERIFY2(offered > 0, qPrintable(u"forms: %1"_s.arg(forms.join(u", "_s))));
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u"; "_s)));
    }

    // A teacher of no class opens each form a teacher reaches: it is not opened, or its learner
    // box lists nobody; Save writes nothing either way. A form not opened says why, and what it
    // says is true: no learner of the school is in the teacher's classes, never that the school
    // has none to enrol, and never nothing at all.
    void teacherOfNoClassIsOfferedNobody_data() { addLearnerForms(true); }
    void teacherOfNoClassIsOfferedNobody() {
        DatabaseManager::instance()->setCurrentUser(teacherOfNoClass());
        const qint64 changes = totalChanges();
        QStringList offered;
        const QStringList forms = openForm([&](QDialog *dialog) {
            for (const LearnerChoiceBox *box : learnerBoxes(dialog))
                for (const LearnerChoice &learner : box->learners())
                    offered << learner.admission_no;
            if (!clickSave(dialog)) clickDefault(dialog);
        });
        QCOMPARE(offered, QStringList());
        QCOMPARE(totalChanges(), changes);
        if (forms.isEmpty()) {
            const QString said =
                m_fixture->prompts.messages.isEmpty() ? QString() : m_fixture->prompts.messages.last().text;
            QVERIFY2(said.startsWith(u"None of the school's learners is in a class you teach, so there is "
                                     u"nobody to choose here."_s),
                     qPrintable(u"told: "_s + toldTitles(m_fixture->prompts) + u" — "_s + said));
        }
    }

    // Beside a register a teacher's scope narrows, the summary and the counts of each house, route
    // and club count the rows that register holds: for a teacher of no class nothing, while the
    // head's count the school's. A house's free beds are not known from none of its boarders:
    // "—", never a figure taken from the boarders the teacher does not reach.
    void summariesCountWhatTheTeacherReaches_data() {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("summary");
        QTest::addColumn<QString>("table");
        QTest::addColumn<int>("count");
        QTest::addColumn<QStringList>("teacherSays");
        QTest::newRow("boarding") << 0 << u"boardingSummary"_s << u"houseTable"_s << 4
                                  << QStringList{u"Occupied Beds: 0"_s, u"Vacant Beds: \u2014"_s};
        QTest::newRow("transport") << 1 << u"transportSummary"_s << u"routeTable"_s << 4
                                   << QStringList{u"Enrolled Learners: 0"_s};
        QTest::newRow("clubs") << 4 << u"clubsSummary"_s << u"clubTable"_s << 4
                               << QStringList{u"(0 Learner Memberships)"_s};
    }
    void summariesCountWhatTheTeacherReaches() {
        QFETCH(int, tab);
        QFETCH(QString, summary);
        QFETCH(QString, table);
        QFETCH(int, count);
        QFETCH(QStringList, teacherSays);
        const auto counts = [&](QWidget *page) {
            const auto *view = page->findChild<QAbstractItemView *>(table);
            QStringList shown;
            for (int row = 0; view && row < view->model()->rowCount(); ++row)
                shown << view->model()->index(row, count).data().toString();
            return shown;
        };
        const auto said = [&](QWidget *page) {
            const auto *label = page->findChild<QLabel *>(summary);
            return label ? label->text() : QString();
        };
        QWidget *shown = openPage(WelfarePageIndex, tab);
        const QStringList headCounts = counts(shown);
        QVERIFY2(!headCounts.isEmpty() && headCounts != QStringList(headCounts.size(), u"0"_s),
                 qPrintable(headCounts.join(u", "_s)));
        for (const QString &figure : teacherSays)
            QVERIFY2(!said(shown).contains(figure), qPrintable(said(shown)));

        DatabaseManager::instance()->setCurrentUser(teacherOfNoClass());
        shown = openPage(WelfarePageIndex, tab);
        QCOMPARE(counts(shown), QStringList(headCounts.size(), u"0"_s));
        for (const QString &figure : teacherSays)
            QVERIFY2(said(shown).contains(figure), qPrintable(said(shown)));
        if (tab == 0) {
            const auto *houses = shown->findChild<QAbstractItemView *>(table);
            for (int row = 0; row < houses->model()->rowCount(); ++row)
                QCOMPARE(houses->model()->index(row, count + 1).data().toString(), u"\u2014"_s);
        }
    }

    // Every filter of every page is the signed-in user's: set by the head, each is back where the
    // page started once another user signs in at the same desk, so a teacher never starts on the
    // head's learner, grade, search or page.
    void filtersClearOnAChangeOfUser_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QStringList>("filters");
        const struct {
            const char *name;
            int page, tab;
            QStringList filters;
        } rows[] = {
            {"students",
             StudentsPageIndex,
             -1,
             {u"studentSearch"_s, u"curriculumFilter"_s, u"gradeFilter"_s, u"streamFilter"_s,
              u"statusFilter"_s}},
            {"assessments",
             AssessmentsPageIndex,
             -1,
             {u"assessmentSearch"_s, u"gradeFilter"_s, u"termFilter"_s, u"learnerFilter"_s}},
            {"class register", AttendancePageIndex, 0, {u"gradeFilter"_s}},
            {"gate passes", AttendancePageIndex, 1, {u"gatePassSearch"_s, u"gatePassStatusFilter"_s}},
            {"fee ledger", FinancePageIndex, 0, {u"ledgerSearch"_s, u"ledgerTypeFilter"_s}},
            {"expenses", FinancePageIndex, 1, {u"expenseSearch"_s, u"expenseCategoryFilter"_s}},
            {"store", FinancePageIndex, 2, {u"storeSearch"_s, u"storeCategoryFilter"_s}},
            {"classes", StaffPageIndex, 0, {u"streamSearch"_s, u"streamGradeFilter"_s}},
            {"subjects",
             StaffPageIndex,
             1,
             {u"subjectSearch"_s, u"subjectDepartmentFilter"_s, u"subjectCategoryFilter"_s}},
            {"staff", StaffPageIndex, 2, {u"staffSearch"_s, u"staffDepartmentFilter"_s}},
            {"payroll", StaffPageIndex, 3, {u"payrollMonth"_s, u"payrollYear"_s}},
            {"sickbay", WelfarePageIndex, 2, {u"sickbaySearch"_s}},
            {"discipline", WelfarePageIndex, 3, {u"caseFilter"_s}},
            {"activity log", AuditTrailPageIndex, -1, {u"auditSearch"_s}},
            {"exam analyzer", ExamStudioPageIndex, 0, {u"examClassCombo"_s, u"examTermCombo"_s}},
        };
        for (const auto &row : rows)
            QTest::newRow(row.name) << row.page << row.tab << row.filters;
    }
    void filtersClearOnAChangeOfUser() {
        QFETCH(int, page);
        QFETCH(int, tab);
        QFETCH(QStringList, filters);
        Page *shown = openPage(page, tab);
        QStringList started, set;
        for (const QString &name : filters) {
            QWidget *filter = shown->findChild<QWidget *>(name);
            QVERIFY2(filter, qPrintable(name));
            if (auto *search = qobject_cast<QLineEdit *>(filter)) {
                started << search->text();
                search->setText(u"zz"_s);
                set << search->text();
            } else if (auto *choice = qobject_cast<QComboBox *>(filter)) {
                QVERIFY2(choice->count() > 1, qPrintable(name));
                started << choice->currentText();
                choice->setCurrentIndex(choice->currentIndex() == choice->count() - 1 ? 0
                                                                                      : choice->count() - 1);
                set << choice->currentText();
            }
        }
        QVERIFY(set != started);
        DatabaseManager::instance()->setCurrentUser(teacherOfNoClass());
        shown->signedInUserChanged();
        QStringList after;
        for (const QString &name : filters) {
            QWidget *filter = shown->findChild<QWidget *>(name);
            if (auto *search = qobject_cast<QLineEdit *>(filter))
                after << search->text();
            else if (auto *choice = qobject_cast<QComboBox *>(filter))
                after << choice->currentText();
        }
        QCOMPARE(after, started);
    }

    // Balances reach only the roles that keep the school's money: the learner register shows
    // a Teacher or a Secretary no balance column.
    void registerShowsBalancesOnlyToMoneyRoles_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("balanceShown");
        QTest::newRow("principal") << u"Principal"_s << true;
        QTest::newRow("bursar") << u"Bursar"_s << true;
        QTest::newRow("secretary") << u"Secretary"_s << false;
        QTest::newRow("teacher") << u"Teacher"_s << false;
    }
    void registerShowsBalancesOnlyToMoneyRoles() {
        QFETCH(QString, role);
        QFETCH(bool, balanceShown);
        DatabaseManager::instance()->setCurrentUser(userWith(role, u"desk01"_s, u"Desk User"_s));
        QWidget *students = openPage(StudentsPageIndex, -1);
        const auto *table = students->findChild<QTableView *>(u"studentsTable"_s);
        QVERIFY(table);
        int balanceColumn = -1;
        for (int column = 0; column < table->model()->columnCount(); ++column)
            if (table->model()->headerData(column, Qt::Horizontal).toString().startsWith(u"Balance"_s))
                balanceColumn = column;
        QVERIFY(balanceColumn >= 0);
        QCOMPARE(!table->isColumnHidden(balanceColumn), balanceShown);
    }

    // The chips of a teacher of no class say so, not "Teacher View:  & Taught Classes"; the
    // studio's outputs, with nobody in the teacher's reach, say why no document is made.
    void teacherOfNoClassIsToldSo() {
        DatabaseManager::instance()->setCurrentUser(teacherOfNoClass());
        QWidget *students = openPage(StudentsPageIndex, -1);
        const auto *chip = students->findChild<QAbstractButton *>(u"scopeBadge"_s);
        QVERIFY(chip);
        QCOMPARE(chip->text(), u"🔒 Teacher View: No Classes Assigned  •  0 Learners"_s);

        QWidget *studio = openPage(ReportStudioPageIndex, -1);
        const auto *badge = studio->findChild<QLabel *>(u"scopeBadge"_s);
        QVERIFY(badge);
        QCOMPARE(badge->text(), u"🔒 Teacher Scope: No Classes Assigned  •  0 Authorized Learners"_s);
        for (const QString &output :
             {u"Print Preview"_s, u"Export PDF"_s, u"Export Template PDF"_s, u"Save Source"_s}) {
            m_fixture->prompts.messages.clear();
            QAbstractButton *button = shownButton(studio, output);
            QVERIFY2(button, qPrintable(output));
            button->click();
            QCOMPARE(m_fixture->prompts.messages.size(), 1);
            QCOMPARE(m_fixture->prompts.messages.first().title, u"No Learners"_s);
            QVERIFY2(
                m_fixture->prompts.messages.first().text.startsWith(
                    u"None of the school's learners is in a class you teach, so no document was made."_s),
                qPrintable(m_fixture->prompts.messages.first().text));
            QVERIFY(m_fixture->prompts.dialogTitles.isEmpty());
        }
    }

    // The writers a welfare tab or the gate calls refuse a teacher every learner outside their
    // classes, whatever page, link or route calls them, saying why; nothing is written.
    void writersRefuseALearnerOutsideTheScope_data() {
        QTest::addColumn<QString>("writer");
        for (const char *writer :
             {"bus rider", "boarding bed", "pocket money", "club member", "sickbay visit", "discipline case",
              "discipline status", "certificate handover", "gate pass", "gate pass check-in",
              "gate pass returned"})
            QTest::newRow(writer) << QString::fromLatin1(writer);
    }
    void writersRefuseALearnerOutsideTheScope() {
        QFETCH(QString, writer);
        DatabaseManager *dbm = DatabaseManager::instance();
        const StudentRecord learner = dbm->fetchStudentById(firstId(u"students"_s)).value();
        QVERIFY(learner.id > 0);
        const int route = firstId(u"transport_routes"_s);
        const int house = firstId(u"dormitories"_s);
        const int club = firstId(u"cocurricular_clubs"_s);
        QVERIFY(route > 0 && house > 0 && club > 0);
        // A pass still out and an open case of the learner, stored by the principal: rows a
        // teacher changes by their id.
        GatePassRecord out;
        out.student_id = learner.id;
        out.admission_no = learner.admission_no;
        out.student_name = learner.full_name;
        out.grade_level = learner.grade_level;
        out.stream = learner.stream;
        out.pass_type = u"Medical / Hospital"_s;
        out.reason = u"Dental appointment"_s;
        out.authorized_by = u"Principal"_s;
        out.departure_time = u"2026-03-02 09:00"_s;
        out.expected_return_time = u"2026-03-02 16:00"_s;
        out.status = u"ACTIVE"_s;
        QVERIFY(dbm->saveGatePass(out));
        DisciplineCaseRecord open;
        open.student_id = learner.id;
        open.description = u"Late to class"_s;
        QVERIFY(dbm->recordDisciplineCase(open));
        const int caseId = scalar(dbm->database(), u"SELECT MAX(id) FROM discipline_records"_s).toInt();
        dbm->setCurrentUser(teacherOfNoClass());
        const qint64 changes = totalChanges();

        using Refusal = QString (*)(const QString &, const QString &);
        const struct {
            const char *name;
            Refusal refusal;
            std::function<bool(QString *)> write;
        } writers[] = {
            {"bus rider", AccessPolicy::transportScopeRefusal,
             [&](QString *error) {
                 return dbm->allocateTransport(learner.id, route, u"Both Ways"_s, u"Gate B"_s, error);
             }},
            {"boarding bed", AccessPolicy::boardingScopeRefusal,
             [&](QString *error) {
                 return dbm->allocateDormitory(learner.id, house, u"C1"_s, u"B2"_s, error);
             }},
            {"pocket money", AccessPolicy::pocketMoneyScopeRefusal,
             [&](QString *error) {
                 PocketMoneyTxRecord deposit;
                 deposit.student_id = learner.id;
                 deposit.tx_type = u"DEPOSIT"_s;
                 deposit.amount = Money::fromCents(50000);
                 return dbm->recordPocketMoney(deposit, nullptr, error);
             }},
            {"club member", AccessPolicy::clubScopeRefusal,
             [&](QString *error) {
                 return dbm->addClubMembership(learner.id, club, u"Member"_s, QString(), error);
             }},
            {"sickbay visit", AccessPolicy::sickbayScopeRefusal,
             [&](QString *error) {
                 SickbayVisitRecord visit;
                 visit.student_id = learner.id;
                 visit.symptoms = u"Headache"_s;
                 return dbm->recordSickbayVisit(visit, error);
             }},
            {"discipline case", AccessPolicy::disciplineScopeRefusal,
             [&](QString *error) {
                 DisciplineCaseRecord record;
                 record.student_id = learner.id;
                 record.description = u"Late to class"_s;
                 return dbm->recordDisciplineCase(record, error);
             }},
            {"discipline status", AccessPolicy::disciplineScopeRefusal,
             [&](QString *error) {
                 return dbm->welfareRegisters().updateDisciplineStatus(caseId, u"Resolved"_s, u"Closed"_s,
                                                                       error);
             }},
            {"gate pass check-in", AccessPolicy::gatePassScopeRefusal,
             [&](QString *error) { return dbm->gatePasses().checkInPassOnce(out.id, nullptr, error); }},
            {"gate pass returned", AccessPolicy::gatePassScopeRefusal,
             [&](QString *error) { return dbm->markGatePassReturned(out.id, QString(), error); }},
            {"certificate handover", AccessPolicy::certificateScopeRefusal,
             [&](QString *error) {
                 CertificateCollectionRecord record;
                 record.student_id = learner.id;
                 record.collected_by = u"A Parent"_s;
                 return dbm->recordCertificateCollection(record, error);
             }},
            {"gate pass", AccessPolicy::gatePassScopeRefusal,
             [&](QString *error) {
                 GatePassRecord pass;
                 pass.student_id = learner.id;
                 pass.admission_no = learner.admission_no;
                 pass.student_name = learner.full_name;
                 pass.reason = u"Medical appointment"_s;
                 pass.status = u"Active"_s;
                 return dbm->saveGatePass(pass, error);
             }},
        };
        for (const auto &candidate : writers) {
            if (writer != QLatin1String(candidate.name)) continue;
            QString error;
            QVERIFY(!candidate.write(&error));
            QCOMPARE(error, candidate.refusal(learner.full_name, learner.admission_no));
            QCOMPARE(totalChanges(), changes);
            return;
        }
        QFAIL("no such writer");
    }

    // Each register of learners' rows in the welfare tabs and at the gate: the head sees the
    // demonstration school's rows, a teacher of no class none of them; with the teacher's
    // classes unreadable the tab says so instead of listing anybody.
    void registersListATeacherOfNoClassNobody_data() {
        QTest::addColumn<int>("page");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("table");
        const struct {
            const char *name;
            int page, tab;
            const char *table;
        } rows[] = {
            {"beds", WelfarePageIndex, 0, "allocationTable"},
            {"bus riders", WelfarePageIndex, 1, "riderTable"},
            {"sickbay visits", WelfarePageIndex, 2, "visitTable"},
            {"discipline cases", WelfarePageIndex, 3, "caseTable"},
            {"club members", WelfarePageIndex, 4, "membershipTable"},
            {"wallets", WelfarePageIndex, 5, "walletTable"},
            {"pocket money ledger", WelfarePageIndex, 5, "ledgerTable"},
            {"gate passes", AttendancePageIndex, 1, ""},
        };
        for (const auto &row : rows)
            QTest::newRow(row.name) << row.page << row.tab << QString::fromLatin1(row.table);
    }
    void registersListATeacherOfNoClassNobody() {
        QFETCH(int, page);
        QFETCH(int, tab);
        QFETCH(QString, table);
        QVERIFY(registerRows(openPage(page, tab), table) > 0);
        DatabaseManager::instance()->setCurrentUser(teacherOfNoClass());
        QWidget *shown = openPage(page, tab);
        QCOMPARE(registerRows(shown, table), 0);
        QVERIFY(!saysUnread(shown, m_fixture->prompts));

        const UnreadableColumn binding(DatabaseManager::instance()->database(), u"staff"_s,
                                       u"network_username"_s);
        QVERIFY(binding.ok());
        shown = openPage(page, tab);
        QCOMPARE(registerRows(shown, table), 0);
        QVERIFY(saysUnread(shown, m_fixture->prompts));
    }
};

QTEST_MAIN(LearnerFormsTest)
#include "tst_learnerforms.moc"
