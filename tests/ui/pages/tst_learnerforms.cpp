// Nothing is written for a learner nobody chose. The demonstration school is opened page by page
// as the desk opens it, and every form that writes for one learner is opened through its own
// button: its learner box chooses nobody, and Save pressed on the untouched form is refused
// "No Learner Chosen" with the form left open and nothing written, though the form's amounts and
// marks start filled in. A teacher of no class (a cook's login is born a Teacher) is offered
// nobody in any of those forms, and the writers themselves refuse them every learner.

#include "DeskForms.h"
#include "core/gatepasses/GatePassRecords.h"
#include "core/gatepasses/GatePassStore.h"
#include "core/security/AccessPolicy.h"
#include "core/welfare/WelfareRecords.h"
#include "core/welfare/WelfareRegisterStore.h"

#include "support/UnreadableColumn.h"
#include "ui/widgets/LearnerChoiceBox.h"

#include <QLabel>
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

private slots:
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

    // A teacher of no class opens each form a teacher reaches: it is not opened, or its learner
    // box lists nobody; Save writes nothing either way.
    void teacherOfNoClassIsOfferedNobody_data() { addLearnerForms(true); }
    void teacherOfNoClassIsOfferedNobody() {
        DatabaseManager::instance()->setCurrentUser(teacherOfNoClass());
        const qint64 changes = totalChanges();
        QStringList offered;
        openForm([&](QDialog *dialog) {
            for (const LearnerChoiceBox *box : learnerBoxes(dialog))
                for (const LearnerChoice &learner : box->learners())
                    offered << learner.admission_no;
            if (!clickSave(dialog)) clickDefault(dialog);
        });
        QCOMPARE(offered, QStringList());
        QCOMPARE(totalChanges(), changes);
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
