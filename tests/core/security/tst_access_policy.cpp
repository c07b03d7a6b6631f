// Every role rule, one table each: the words a rule looks for, in any case and with blanks
// around them, and the roles it must not let through.

#include "core/security/AccessPolicy.h"

#include <QHash>
#include <QTest>

#include <initializer_list>
#include <utility>

using namespace quellora;
using namespace Qt::StringLiterals;

namespace {

// The page numbers a principal may open. When the policy gains a page, this list has to grow with
// it, or the principal rows fail.
const QList<int> kEveryPage = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

} // namespace

// Calls the static rules with the role as plain text, so it needs no database and no signed-in
// user. Each rule has a _data slot that lists roles and the expected answers.
class AccessPolicyTest : public QObject {
    Q_OBJECT

private slots:
    void pages_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QList<int>>("pages");
        QTest::newRow("principal") << "Principal" << kEveryPage;
        QTest::newRow("deputy principal, any case") << "DEPUTY principal" << kEveryPage;
        // The role holds two words that match. The wider one must win, or a principal who also
        // teaches would lose pages.
        QTest::newRow("principal before teacher") << "Principal / Teacher" << kEveryPage;
        // Pages 3, 6, 8, 9, 10, 14 and 15 are closed to teachers.
        const QList<int> teacher = {0, 1, 2, 4, 5, 7, 11, 12, 13, 16};
        QTest::newRow("teacher with blanks") << " Teacher " << teacher;
        // The teacher's list applies unchanged. Page 8, which a plain librarian may open, is not
        // added, so the rights of two matching words are not combined.
        QTest::newRow("teacher-librarian") << "Teacher-Librarian" << teacher;
        QTest::newRow("finance clerk is bursary") << "Finance Clerk" << QList<int>{0, 1, 3, 4, 9, 15, 16};
        QTest::newRow("receptionist") << "Receptionist" << QList<int>{0, 1, 4, 5, 8, 16};
        QTest::newRow("nurse") << "School Nurse" << QList<int>{0, 1, 5, 16};
        QTest::newRow("librarian") << "Librarian" << QList<int>{0, 1, 4, 8};
        QTest::newRow("storekeeper") << "Storekeeper" << QList<int>{0, 1, 3, 4, 8};
        // No role and an unknown role end the same way, with page 0 alone, so a misspelt role
        // opens nothing more.
        QTest::newRow("nobody") << "" << QList<int>{0};
        QTest::newRow("unknown") << "Groundsman" << QList<int>{0};
    }
    void pages() {
        QFETCH(QString, role);
        QFETCH(QList<int>, pages);
        // Goes one step beyond each end. Neither -1 nor PageCount is in an expected list, so a
        // number that is no page must be refused even to a principal.
        for (int page = -1; page <= AccessPolicy::PageCount; ++page)
            QVERIFY2(AccessPolicy::roleMayOpenPage(page, role) == pages.contains(page),
                     qPrintable(QStringLiteral("page %1").arg(page)));
    }

    // A module switched off closes its page even to a principal; other pages stay open.
    void modulesClosePages() {
        // Answers whether a module is switched on; here everything but the library is.
        const auto off = [](const QString &module) { return module != QLatin1String("library"); };
        // The role alone would allow this page, so the refusal can come only from the module.
        QVERIFY(!AccessPolicy::canAccessPage(AccessPolicy::LibraryPage, QStringLiteral("Principal"), off));
        QVERIFY(AccessPolicy::canAccessPage(AccessPolicy::ExamStudioPage, QStringLiteral("Principal"), off));
        QCOMPARE(AccessPolicy::moduleOfPage(AccessPolicy::DevicesPage), QStringLiteral("biometrics"));
        QCOMPARE(AccessPolicy::moduleOfPage(AccessPolicy::ExamStudioPage), QStringLiteral("exam_studio"));
        // An empty name means the page belongs to no module, so no switch can close it.
        QVERIFY(AccessPolicy::moduleOfPage(AccessPolicy::StudentsPage).isEmpty());
    }

    // Each role is put to four rules at once, because the same word can open one and not another.
    void roleRules_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("principalOrAdmin");
        QTest::addColumn<bool>("enrols");
        QTest::addColumn<bool>("storeOnly");
        QTest::addColumn<bool>("scopedTeacher");
        QTest::newRow("principal") << "Principal" << true << true << false << false;
        QTest::newRow("system admin, blanks") << " System Admin " << true << true << false << false;
        // A secretary enrols learners without being an administrator, so the two rules have to
        // stay separate.
        QTest::newRow("secretary, capitals") << "SECRETARY" << false << true << false << false;
        QTest::newRow("finance clerk") << "Finance Clerk" << false << true << false << false;
        QTest::newRow("teacher") << "Teacher" << false << false << false << true;
        QTest::newRow("teacher in capitals") << "TEACHER" << false << false << false << true;
        // This rule wants the whole role to be "Teacher", in any case. Being scoped is a
        // restriction, so a longer title escapes it.
        QTest::newRow("senior teacher is not narrowed")
            << "Senior Teacher" << false << false << false << false;
        // The blank counts here: the role is compared as it stands, whereas the page rule ignores
        // blanks around it. Trimming the role would narrow this user.
        QTest::newRow("teacher with a blank is not narrowed")
            << "Teacher " << false << false << false << false;
        QTest::newRow("storekeeper") << "Storekeeper" << false << false << true << false;
        QTest::newRow("inventory officer") << "Inventory Officer" << false << false << true << false;
        // A money word beside the store word lifts the restriction, so someone who does both jobs
        // is not treated as store staff only.
        QTest::newRow("store and bursary") << "Bursar / Store" << false << false << false << false;
        QTest::newRow("store accountant") << "Accountant / Store" << false << false << false << false;
        // The administrator word outweighs the store word, and the role enrols as well.
        QTest::newRow("store administrator") << "Store Administrator" << true << true << false << false;
        // Enrolling does not follow from handling money: the finance clerk above may enrol, the
        // bursar may not.
        QTest::newRow("bursar") << "Bursar" << false << false << false << false;
        QTest::newRow("nobody") << "" << false << false << false << false;
    }
    void roleRules() {
        QFETCH(QString, role);
        QFETCH(bool, principalOrAdmin);
        QFETCH(bool, enrols);
        QFETCH(bool, storeOnly);
        QFETCH(bool, scopedTeacher);
        // Four separate checks on the same text. The first that fails ends the row, so the later
        // ones are then not reported.
        QCOMPARE(AccessPolicy::isPrincipalOrAdmin(role), principalOrAdmin);
        QCOMPARE(AccessPolicy::canEnrol(role), enrols);
        QCOMPARE(AccessPolicy::isStoreOnly(role), storeOnly);
        QCOMPARE(AccessPolicy::isScopedTeacher(role), scopedTeacher);
    }

    // A colleague's attendance is recorded by the heads who keep the staff register; every other
    // role clocks in only its own account's member of staff.
    void staffAttendance_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("anyMember");
        QTest::newRow("principal") << "Principal" << true;
        QTest::newRow("deputy principal") << "Deputy Principal" << true;
        QTest::newRow("administrator, capitals") << "SYSTEM ADMIN" << true;
        // The dean is admitted here although the title contains neither the principal's nor the
        // administrator's word.
        QTest::newRow("academic dean") << "Academic Dean" << true;
        QTest::newRow("teacher") << "Teacher" << false;
        // A secretary may enrol learners but not record a colleague's attendance, so the enrolment
        // rule cannot stand in for this one.
        QTest::newRow("secretary") << "Secretary" << false;
        QTest::newRow("matron") << "Boarding Matron" << false;
        QTest::newRow("nobody") << "" << false;
    }
    void staffAttendance() {
        QFETCH(QString, role);
        QFETCH(bool, anyMember);
        QCOMPARE(AccessPolicy::mayTakeStaffAttendance(role), anyMember);
    }

    // Fee, payment, bursary, expense and payroll writers admit only the roles that
    // keep the school's money, refuse every other with the one text, and leave the caller's error
    // alone for those they admit.
    void fees_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("storekeeper") << "Storekeeper" << false;
        QTest::newRow("inventory officer") << "Inventory Officer" << false;
        // The store word alone is refused in the two rows above; together with the bursary it is
        // admitted.
        QTest::newRow("store and bursary") << "Bursar / Store" << true;
        QTest::newRow("bursar") << "Bursar" << true;
        QTest::newRow("principal") << "Principal" << true;
        QTest::newRow("administrator, capitals") << "SYSTEM ADMIN" << true;
        QTest::newRow("accountant") << "Accountant" << true;
        QTest::newRow("finance clerk") << "Finance Clerk" << true;
        QTest::newRow("academic dean, the portal's finance role") << "Academic Dean" << true;
        QTest::newRow("teacher") << "Teacher" << false;
        QTest::newRow("senior teacher") << "Senior Teacher" << false;
        QTest::newRow("secretary") << "Secretary" << false;
        QTest::newRow("matron") << "Boarding Matron" << false;
        QTest::newRow("librarian") << "Librarian" << false;
        QTest::newRow("nobody") << "" << false;
    }
    void fees() {
        QFETCH(QString, role);
        QFETCH(bool, allowed);
        // Starting with a text of its own shows that an admitted role leaves the error as it was.
        // An empty start could not tell that from a rule that clears it.
        const QString untouched = QStringLiteral("untouched");
        QString error = untouched;
        QCOMPARE(AccessPolicy::mayHandleFees(role, &error), allowed);
        // There are two texts. An empty role is told to sign in; another role is quoted by name,
        // for example 'Boarding Matron'.
        const QString refused =
            role.isEmpty() ? QStringLiteral("Nobody is signed in. Sign in with your own account to record fees, "
                                            "payments or bursaries.")
                           : QStringLiteral("Your current role '%1' does not have authorization to record "
                                            "fees, payments or bursaries.\n\nPlease contact the School "
                                            "Administrator to adjust your role permissions.")
                                 .arg(role);
        QCOMPARE(error, allowed ? untouched : refused);
        // Asked again without a place for the error, which callers may leave out; the answer must
        // not depend on it.
        QCOMPARE(AccessPolicy::mayHandleFees(role), allowed);
    }

    // The writers' role rules: marks are recorded, corrected, deleted and imported by the roles
    // of the Assessments page and the portal's dean only, nobody signed in recording none; a
    // pocket-money wallet is the learner's, kept by the welfare desk's users and the portal's
    // staff, not the library or the store; a whole-school backup and the period's closing are the
    // backup page's roles'. Each refusal is its rule's own text.
    void writerRoles_data() {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("allowed");
        // Adds one row for each role under the given rule. The rule goes into the row's name
        // because the same role appears under several rules, and an empty role is shown as
        // "nobody".
        const auto rows = [](const char *rule, std::initializer_list<std::pair<const char *, bool>> roles) {
            for (const auto &[role, allowed] : roles)
                QTest::addRow("%s, %s", rule, *role ? role : "nobody")
                    << QString::fromLatin1(rule) << QString::fromLatin1(role) << allowed;
        };
        // Senior Teacher is listed as well because recording marks goes by the teacher's word, not
        // by the whole title as the scoped rule does.
        rows("marks", {{"Teacher", true},
                       {"Senior Teacher", true},
                       {"Principal", true},
                       {"Deputy Principal", true},
                       {"System Administrator", true},
                       {"Academic Dean", true},
                       {"Secretary", false},
                       {"Boarding Matron", false},
                       {"Librarian", false},
                       {"Storekeeper", false},
                       {"Bursar", false},
                       {"", false}});
        // Secretary and matron, both refused for marks and fees, are admitted here, while the
        // librarian and the storekeeper stay out.
        rows("pocket money", {{"Boarding Matron", true},
                              {"School Nurse", true},
                              {"Teacher", true},
                              {"Secretary", true},
                              {"Bursar", true},
                              {"Academic Dean", true},
                              {"Librarian", false},
                              {"Storekeeper", false}});
        // Teachers lose here what they have under the other two rules, and the bursar, refused for
        // marks, is admitted.
        rows("backup", {{"Principal", true},
                        {"Bursar", true},
                        {"Accountant", true},
                        {"Teacher", false},
                        {"Secretary", false},
                        {"Boarding Matron", false},
                        {"Librarian", false},
                        {"Storekeeper", false}});
    }
    void writerRoles() {
        QFETCH(QString, rule);
        QFETCH(QString, role);
        QFETCH(bool, allowed);
        using Rule = bool (*)(const QString &, QString *);
        using Refusal = QString (*)(const QString &);
        // Pairs each rule with the function that words its refusal, so that a rule answering with
        // another's text fails. The keys must match the names passed to rows() above, since a name
        // not found would give null function pointers.
        const QHash<QString, std::pair<Rule, Refusal>> rules = {
            {u"marks"_s, {AccessPolicy::recordsMarks, AccessPolicy::marksRefusal}},
            {u"pocket money"_s, {AccessPolicy::mayKeepPocketMoney, AccessPolicy::pocketMoneyRefusal}},
            {u"backup"_s, {AccessPolicy::mayBackUpSchool, AccessPolicy::backupRefusal}}};
        const auto [asks, refusal] = rules.value(rule);
        const QString untouched = QStringLiteral("untouched");
        QString error = untouched;
        // The error is passed explicitly, because a call through a function pointer cannot use
        // default arguments.
        QCOMPARE(asks(role, &error), allowed);
        // The refusal is compared with the rule's own function and not with a copy of the wording,
        // so a reworded text needs no change here.
        QCOMPARE(error, allowed ? untouched : refusal(role));
    }

    // A bus route's term bill is refused only to the store-only roles; its writer narrows a
    // teacher's bill to the riders of their classes.
    void routeBills_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("allowed");
        // Store staff are refused, while the same word beside the bursary is admitted in the next
        // row, as with fees.
        QTest::newRow("storekeeper") << "Storekeeper" << false;
        QTest::newRow("store and bursary") << "Bursar / Store" << true;
        QTest::newRow("teacher") << "Teacher" << true;
        // Neither the fee rule's words nor a teacher's are in this role. It is admitted because it
        // is not confined to the store.
        QTest::newRow("transport officer") << "Transport Officer" << true;
        // An empty role is refused too, although it is not a store role.
        QTest::newRow("nobody") << "" << false;
    }
    void routeBills() {
        QFETCH(QString, role);
        QFETCH(bool, allowed);
        // Starts empty, so an admitted role must leave it empty. A refused one gets the same text
        // as for fees, as a route's bill is a fee.
        QString error;
        QCOMPARE(AccessPolicy::mayBillRoute(role, &error), allowed);
        QCOMPARE(error, allowed ? QString() : AccessPolicy::feesRefusal(role));
    }

    // A refusal for nobody signed in says so; it never names a role of nobody ("Your current
    // role ''").
    void refusalsForNobody_data() {
        QTest::addColumn<QString>("role");
        QTest::newRow("no role") << "";
        // Blanks alone must count as no role, or the message would quote a name nobody can see.
        QTest::newRow("blanks") << "  ";
    }
    void refusalsForNobody() {
        QFETCH(QString, role);
        // The four texts open with the same sentence and differ in the action at the end, so the
        // reader learns what signing in would allow.
        QCOMPARE(AccessPolicy::pageRefusal(role),
                 QStringLiteral("Nobody is signed in. Sign in with your own account to access this module."));
        QCOMPARE(
            AccessPolicy::accountsRefusal(role),
            QStringLiteral("Nobody is signed in. Sign in with your own account to manage user accounts."));
        QCOMPARE(AccessPolicy::enrolmentRefusal(role),
                 QStringLiteral("Nobody is signed in. Sign in with your own account to enrol, import, edit, "
                                "assign pathways to or delete learners."));
        QCOMPARE(
            AccessPolicy::feesRefusal(role),
            QStringLiteral("Nobody is signed in. Sign in with your own account to record fees, payments or "
                           "bursaries."));
    }

    // The fee lock holds back every report-card output except for principals and administrators.
    void reportCardRelease_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("locked");
        QTest::addColumn<bool>("released");
        // The first two rows differ in the lock alone, so for a teacher the lock decides the
        // answer.
        QTest::newRow("teacher, locked") << "Teacher" << true << false;
        QTest::newRow("teacher, cleared") << "Teacher" << false << true;
        QTest::newRow("bursar, locked") << "Bursar" << true << false;
        // The role is in lower case and still passes the lock, so case does not matter here
        // either.
        QTest::newRow("principal, locked") << "principal" << true << true;
        QTest::newRow("administrator, locked") << "Administrator" << true << true;
        // Having no role is no way round the lock.
        QTest::newRow("nobody, locked") << "" << true << false;
    }
    void reportCardRelease() {
        QFETCH(QString, role);
        QFETCH(bool, locked);
        QFETCH(bool, released);
        QCOMPARE(AccessPolicy::canReleaseReportCard(role, locked), released);
    }
};

QTEST_GUILESS_MAIN(AccessPolicyTest)
#include "tst_access_policy.moc"
