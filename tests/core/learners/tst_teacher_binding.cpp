// The one rule that binds a signed-in account to its staff row, as the desktop meets it: the
// row chosen, and the learners the teacher is then shown.

#include "core/database/DatabaseManager.h"
#include "core/learners/TeacherScopes.h"
#include "support/TeacherBindingTable.h"
#include "support/TestDatabase.h"

#include <QTest>

#include <memory>

using namespace quellora;
using namespace quellora::test;

class TeacherBindingTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ScratchDatabase> m_scratch;

private slots:
    void initTestCase() {
        setApplicationIdentity();
        m_scratch = std::make_unique<ScratchDatabase>();
        QVERIFY(m_scratch->ok());
        const QString error = seedBindingStaffRoom(m_scratch->db());
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    void cleanupTestCase() { m_scratch.reset(); }

    void bindsOneRow_data() { addTeacherBindingRows(); }
    void bindsOneRow() {
        QFETCH(QString, username);
        QFETCH(QString, fullName);
        QFETCH(QString, staffName);
        QFETCH(QStringList, learners);
        UserRecord account;
        account.username = username;
        account.fullName = fullName;
        account.role = QStringLiteral("Teacher");
        account.active = true;
        DatabaseManager *db = DatabaseManager::instance();

        const int bound = TeacherScopeResolver(m_scratch->db()).boundStaffId(account);
        QCOMPARE(bound > 0, !staffName.isEmpty());
        const TeacherScope scope = db->resolveTeacherScope(account);
        QVERIFY(scope.restricted);
        QCOMPARE(scope.staff_id, bound);
        QCOMPARE(scope.staff_name, staffName);
        QStringList shown;
        for (const StudentRecord &learner :
             db->fetchStudentsForUser(account, QString(), QString(), QString(), QString()))
            shown << learner.admission_no;
        QCOMPARE(shown, learners);
    }
};

QTEST_GUILESS_MAIN(TeacherBindingTest)
#include "tst_teacher_binding.moc"
