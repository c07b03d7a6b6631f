// The portal's sign-in limits as strangers and second desks meet them: what a phone types is
// kept as a short key, never whole; a lock holds its quarter hour whatever the desks' clocks say;
// a sign-in whose try cannot be counted, or whose entry cannot be written, is refused with a
// sentence. And what a signed-in phone reads: a teacher's overview counts her learners, a mark's
// notice names the subject as stored.

#include "core/accounts/PortalLocks.h"
#include "core/database/DatabaseManager.h"
#include "core/security/Crypto.h"
#include "core/security/MachineKey.h"
#include "core/util/Clock.h"
#include "services/portal/PortalRouteSchool.h"
#include "support/OtherConnection.h"
#include "support/PortalClient.h"
#include "support/PortalFixtures.h"
#include "support/RawSignIn.h"
#include "support/TestDatabase.h"
#include "support/WriteObstacle.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

const QDateTime kMorning(QDate(2026, 3, 2), QTime(7, 30));

struct Answer {
    int status = 0;
    QJsonObject json;
};

// One sign-in from the loopback address given, on a connection of its own.
Answer signInFrom(const QString &address, const QJsonObject &body) {
    const QByteArray request = rawSignInRequest(body);
    QTcpSocket socket;
    socket.bind(QHostAddress(address));
    socket.connectToHost(QHostAddress::LocalHost, SchoolLanServer::instance()->port());
    socket.write(request);
    QByteArray reply;
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { reply += socket.readAll(); });
    QSignalSpy closed(&socket, &QTcpSocket::disconnected);
    if (socket.state() != QAbstractSocket::UnconnectedState && !closed.wait(30000)) return {};
    reply += socket.readAll();
    const qsizetype head = reply.indexOf("\r\n\r\n");
    if (head < 0) return {};
    return {reply.mid(9, 3).toInt(), QJsonDocument::fromJson(reply.mid(head + 4)).object()};
}

QJsonObject staffLogin(const QString &username, const QString &password) {
    return {{u"username"_s, username}, {u"password"_s, password}};
}

QJsonObject parentLogin(const QString &admission, const QString &phone) {
    return {{u"mode"_s, u"parent"_s}, {u"admission_no"_s, admission}, {u"guardian_phone"_s, phone}};
}

qint64 fileBytes(const QSqlDatabase &db) {
    return scalar(db, u"SELECT page_count * page_size FROM pragma_page_count(), pragma_page_size()"_s)
        .toLongLong();
}

int rows(const QSqlDatabase &db, const QString &sql) {
    return scalar(db, sql).toInt();
}

const QString kUncounted =
    u"The sign-in attempt could not be recorded, so nobody was signed in. Please try again."_s;

} // namespace

class LanSignInLimitsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QVERIFY(m_school.listen()); }

    void init() {
        QVERIFY(m_school.open(kMorning));
        m_school.waitBrieflyForHeldWrites();
        QCOMPARE(addPortalAccount(m_school.db(), u"amina"_s, u"Bursar"_s, u"pass-amina"_s), QString());
        QCOMPARE(addPortalAccount(m_school.db(), u"pat"_s, u"Principal"_s), QString());
        QVERIFY(addPortalLearner(m_school.db(), u"ADM-100"_s, u"Grade 5"_s, u"East"_s, u"0712345678"_s) > 0);
    }

    void cleanup() { m_school.close(); }

    void cleanupTestCase() { m_school.close(); }

    // Ten phones sending five wrong sign-ins each, every one naming a megabyte of text, leave the
    // school file less than a megabyte larger: what was typed is kept as a short key, a name or
    // number nobody holds is counted against the phone only, and each phone's rows stay few. The
    // phones are refused as before, and a real account's count still locks it.
    void strangersTypingIsNotKept_data() {
        QTest::addColumn<bool>("parent");
        QTest::newRow("staff usernames") << false;
        QTest::newRow("admission numbers") << true;
    }

    void strangersTypingIsNotKept() {
        QFETCH(bool, parent);
        // Whatever is typed is counted under a key of one short size, the same for every Unicode
        // form of one name; two names alike but for case are two accounts, counted apart.
        const QString megabyte(1000 * 1000, QLatin1Char('x'));
        QCOMPARE(PortalLocks::accountKey(megabyte).size(), PortalLocks::accountKey(u"x"_s).size());
        QCOMPARE(PortalLocks::admissionKey(megabyte).size(), PortalLocks::admissionKey(u"x"_s).size());
        QVERIFY(PortalLocks::accountKey(u"x"_s).size() < 80);
        QCOMPARE(PortalLocks::accountKey(u"jose\u0301"_s), PortalLocks::accountKey(u" jos\u00e9"_s));
        QVERIFY(PortalLocks::accountKey(u"Jos\u00e9"_s) != PortalLocks::accountKey(u"jos\u00e9"_s));
        const QSqlDatabase db = m_school.db();
        const qint64 before = fileBytes(db);
        for (int phone = 0; phone < 10; ++phone) {
            const QString address = u"127.0.0.%1"_s.arg(20 + phone);
            for (int i = 0; i < 5; ++i) {
                const QString typed =
                    QString(1000 * 1000 - 200, QLatin1Char('a' + i)) + QString::number(phone);
                const Answer got = signInFrom(address, parent ? parentLogin(typed, u"0799000000"_s)
                                                              : staffLogin(typed, u"guess"_s));
                QCOMPARE(got.status, 401);
            }
        }
        QVERIFY2(fileBytes(db) - before < 1024 * 1024, qPrintable(QString::number(fileBytes(db) - before)));
        QVERIFY(rows(db, u"SELECT MAX(LENGTH(counted) + LENGTH(address) + LENGTH(target)) FROM "
                         "portal_sign_in_failures"_s) < 256);
        // Nothing counted against a name or number nobody holds, and a handful of rows a phone.
        QCOMPARE(rows(db, u"SELECT COUNT(*) FROM portal_sign_in_failures WHERE address = '' AND counted NOT "
                          "LIKE 'address:%'"_s),
                 0);
        QVERIFY(rows(db,
                     u"SELECT MAX(n) FROM (SELECT COUNT(*) AS n FROM portal_sign_in_failures WHERE address "
                     "<> '' GROUP BY address)"_s) <= PortalLocks::kMaxFailures);
        // The phones are stopped, the right answer included; another phone is not.
        const QJsonObject right =
            parent ? parentLogin(u"ADM-100"_s, u"0712345678"_s) : staffLogin(u"amina"_s, u"pass-amina"_s);
        QCOMPARE(signInFrom(u"127.0.0.20"_s, right).status, 401);
        QCOMPARE(signInFrom(u"127.0.0.40"_s, right).status, 200);
        // What a real account meets is counted as ever: five phones' wrong tries lock it.
        const QJsonObject wrong =
            parent ? parentLogin(u"adm-100"_s, u"0799000000"_s) : staffLogin(u"AMINA"_s, u"guess"_s);
        for (int phone = 0; phone < PortalLocks::kMaxFailures; ++phone)
            QCOMPARE(signInFrom(u"127.0.0.%1"_s.arg(50 + phone), wrong).status, 401);
        QCOMPARE(signInFrom(u"127.0.0.60"_s, right).status, 401);
        // A quarter hour on, the next sign-ins clear what the flood left, a few rows at a time.
        Clock::pin(kMorning.addSecs(PortalLocks::kRefusalSeconds + 60));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(signInFrom(u"127.0.0.90"_s, right).status, 200);
        QCOMPARE(rows(db,
                      u"SELECT COUNT(*) FROM portal_sign_in_failures WHERE counted <> 'address:127.0.0.90' "
                      "AND address <> 'address:127.0.0.90'"_s),
                 0);
    }

    // A lock another desk's portal made holds at a desk whose clock runs twenty minutes ahead,
    // the right password included, for a full quarter hour of that desk's own clock; and a count
    // another desk wrote is carried on, never started afresh by a clock that reads it as old.
    void lockHoldsWhateverTheDesksClocks() {
        QCOMPARE(addPortalAccount(m_school.db(), u"bob"_s, u"Teacher"_s, u"pass-bob"_s), QString());
        const QString account = PortalLocks::accountKey(u"amina"_s);
        // At the other desk, on its clock: amina locked, bob four failures short of it.
        QVERIFY(failAtTheOtherDesk({{account, PortalLocks::kMaxFailures},
                                    {PortalLocks::accountKey(u"bob"_s), PortalLocks::kMaxFailures - 1}}));

        // This desk's clock reads twenty minutes later.
        const QDateTime ahead = kMorning.addSecs(20 * 60);
        Clock::pin(ahead);
        QCOMPARE(signInFrom(u"127.0.0.30"_s, staffLogin(u"amina"_s, u"pass-amina"_s)).status, 401);
        QCOMPARE(rows(m_school.db(), u"SELECT COUNT(*) FROM audit_logs WHERE action = 'USER_LOGIN'"_s), 0);
        const Fetched<QSet<QString>> locked = PortalLocks(m_school.db()).lockedAccounts();
        QVERIFY(locked.ok());
        QVERIFY(locked.value().contains(account));
        // Bob's fifth wrong password, here, is his fifth: he is locked.
        QCOMPARE(signInFrom(u"127.0.0.31"_s, staffLogin(u"bob"_s, u"guess"_s)).status, 401);
        QCOMPARE(signInFrom(u"127.0.0.32"_s, staffLogin(u"bob"_s, u"pass-bob"_s)).status, 401);
        // Fourteen minutes on, on this desk's clock, amina's lock holds still; past its quarter
        // hour it is lifted.
        Clock::pin(ahead.addSecs(14 * 60));
        QCOMPARE(signInFrom(u"127.0.0.33"_s, staffLogin(u"amina"_s, u"pass-amina"_s)).status, 401);
        Clock::pin(ahead.addSecs(PortalLocks::kRefusalSeconds + 1));
        QCOMPARE(signInFrom(u"127.0.0.34"_s, staffLogin(u"amina"_s, u"pass-amina"_s)).status, 200);
    }

    // A lock another desk's portal made, seen by a desk whose clock runs twenty minutes behind,
    // holds a quarter hour of that desk's clock from when it first saw it, not twenty minutes
    // more.
    void lockSeenBehindEndsAQuarterHourAfter() {
        QCOMPARE(addPortalAccount(m_school.db(), u"cate"_s, u"Secretary"_s, u"pass-cate"_s), QString());
        QVERIFY(failAtTheOtherDesk({{PortalLocks::accountKey(u"cate"_s), PortalLocks::kMaxFailures}}));

        const QDateTime behind = kMorning.addSecs(-20 * 60);
        Clock::pin(behind);
        QCOMPARE(signInFrom(u"127.0.0.35"_s, staffLogin(u"cate"_s, u"pass-cate"_s)).status, 401);
        Clock::pin(behind.addSecs(PortalLocks::kRefusalSeconds + 1));
        QCOMPARE(signInFrom(u"127.0.0.36"_s, staffLogin(u"cate"_s, u"pass-cate"_s)).status, 200);
    }

    // Two accounts alike but for case each have their own portal lock: five phones' wrong
    // passwords for "Amina" lock hers, and "amina" still signs in from a sixth phone.
    void caseTwinsHaveTheirOwnLocks() {
        QCOMPARE(addPortalAccount(m_school.db(), u"Amina"_s, u"Teacher"_s, u"pass-twin"_s), QString());
        for (int phone = 0; phone < PortalLocks::kMaxFailures; ++phone)
            QCOMPARE(signInFrom(u"127.0.0.%1"_s.arg(140 + phone), staffLogin(u"Amina"_s, u"guess"_s)).status,
                     401);
        QCOMPARE(signInFrom(u"127.0.0.150"_s, staffLogin(u"Amina"_s, u"pass-twin"_s)).status, 401);
        QCOMPARE(signInFrom(u"127.0.0.151"_s, staffLogin(u"amina"_s, u"pass-amina"_s)).status, 200);
    }

    // After five phones' wrong passwords lock a real name's portal sign-in, a try at it from a
    // sixth phone and a try at a made-up name answer alike, in words and in work: each checks one
    // password, so a locked name is refused after as long a check as a name nobody holds. Their
    // times are compared in bench_portal_signin_flood.
    void realAndMadeUpNamesAnswerAlike() {
        for (int phone = 0; phone < PortalLocks::kMaxFailures; ++phone)
            QCOMPARE(signInFrom(u"127.0.0.%1"_s.arg(100 + phone), staffLogin(u"amina"_s, u"guess"_s)).status,
                     401);
        const auto checked = [](const QString &address, const QString &username, Answer *got) {
            const quint64 before = pbkdf2DerivationCount();
            *got = signInFrom(address, staffLogin(username, u"guess"_s));
            return pbkdf2DerivationCount() - before;
        };
        Answer locked;
        Answer nobody;
        QCOMPARE(checked(u"127.0.0.110"_s, u"amina"_s, &locked), quint64(1));
        QCOMPARE(checked(u"127.0.0.111"_s, u"nobody"_s, &nobody), quint64(1));
        QCOMPARE(locked.status, 401);
        QCOMPARE(nobody.status, 401);
        QCOMPARE(locked.json, nobody.json);
    }

    // A sign-in whose try cannot be counted (the counts' table under another program's write lock,
    // or refusing its commit) is refused with a sentence whatever was typed: the phone learns
    // nothing of its answer, no session is given and no sign-in entered. Lifted, the same
    // sign-in goes through.
    void uncountableSignInIsRefused_data() {
        QTest::addColumn<QString>("obstacle");
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("afterwards");
        QTest::newRow("right password, locked")
            << u"lock"_s << staffLogin(u"amina"_s, u"pass-amina"_s) << 200;
        QTest::newRow("right password, commit refused")
            << u"commit"_s << staffLogin(u"amina"_s, u"pass-amina"_s) << 200;
        QTest::newRow("wrong password") << u"commit"_s << staffLogin(u"amina"_s, u"guess"_s) << 401;
        QTest::newRow("unknown name") << u"commit"_s << staffLogin(u"nobody"_s, u"guess"_s) << 401;
        QTest::newRow("parent") << u"commit"_s << parentLogin(u"ADM-100"_s, u"0712345678"_s) << 200;
        QTest::newRow("access code") << u"commit"_s << QJsonObject{{u"pairing_token"_s, u"code"_s}} << 200;
    }

    void uncountableSignInIsRefused() {
        QFETCH(QString, obstacle);
        QFETCH(QJsonObject, body);
        QFETCH(int, afterwards);
        if (body.contains(u"pairing_token"_s)) {
            const Fetched<QString> code = m_school.server()->pairingToken();
            QVERIFY(code.ok());
            body.insert(u"pairing_token"_s, code.value());
        }
        const QString entries = u"SELECT COUNT(*) FROM audit_logs"_s;
        const int audits = rows(m_school.db(), entries);
        {
            WriteObstacle blocked(obstacle, m_school.path(), m_school.db(), u"portal_sign_in_failures"_s);
            QVERIFY(blocked.ok());
            const Answer got = signInFrom(u"127.0.0.70"_s, body);
            QCOMPARE(got.status, 500);
            QCOMPARE(got.json.value(u"message"_s).toString(), kUncounted);
            QVERIFY(!got.json.contains(u"token"_s));
            QVERIFY(blocked.lift());
        }
        QCOMPARE(rows(m_school.db(), entries), audits);
        QCOMPARE(signInFrom(u"127.0.0.70"_s, body).status, afterwards);
    }

    // A password sign-in whose "USER_LOGIN" entry cannot be written is refused with a sentence,
    // counts nothing against anyone and gives no session.
    void unenteredSignInIsRefused() {
        {
            WriteObstacle blocked(u"commit"_s, m_school.path(), m_school.db());
            QVERIFY(blocked.ok());
            const Answer got = signInFrom(u"127.0.0.80"_s, staffLogin(u"amina"_s, u"pass-amina"_s));
            QCOMPARE(got.status, 500);
            QCOMPARE(got.json.value(u"message"_s).toString(),
                     u"The sign-in could not be entered in the audit trail, so nobody was signed in. "
                     "Please try again."_s);
            QVERIFY(!got.json.contains(u"token"_s));
            QVERIFY(blocked.lift());
        }
        QCOMPARE(rows(m_school.db(), u"SELECT COUNT(*) FROM audit_logs WHERE action = 'USER_LOGIN'"_s), 0);
        QCOMPARE(rows(m_school.db(), u"SELECT COUNT(*) FROM portal_sign_in_failures"_s), 0);
        QCOMPARE(signInFrom(u"127.0.0.80"_s, staffLogin(u"amina"_s, u"pass-amina"_s)).status, 200);
        QCOMPARE(rows(m_school.db(), u"SELECT COUNT(*) FROM audit_logs WHERE action = 'USER_LOGIN'"_s), 1);
    }

    // A teacher's overview counts the learners of her class alone: how many, boys and girls,
    // boarders, today's attendance, passes out and the marks' means; a head's counts the school.
    void teacherOverviewCountsHerLearners() {
        const QSqlDatabase db = m_school.db();
        QCOMPARE(addPortalTeacher(u"T-01"_s, u"Tina Teacher"_s, u"tina"_s, u"Grade 5 (East)"_s), QString());
        QCOMPARE(addPortalAccount(db, u"tina"_s, u"Teacher"_s), QString());
        const int others[] = {
            addPortalLearner(db, u"ADM-200"_s, u"Grade 6"_s, u"West"_s, u"0712000200"_s),
            addPortalLearner(db, u"ADM-201"_s, u"Grade 6"_s, u"West"_s, u"0712000201"_s),
        };
        const int hers = rows(db, u"SELECT id FROM students WHERE admission_no = 'ADM-100'"_s);
        const QString today = Clock::currentDate().toString(Qt::ISODate);
        for (const auto &[id, status] :
             {std::pair{hers, "Absent"}, {others[0], "Present"}, {others[1], "Present"}})
            QVERIFY(exec(db, u"INSERT INTO attendance (student_id, att_date, status, remarks) VALUES (%1, "
                             "'%2', '%3', '')"_s.arg(id)
                                 .arg(today, QLatin1String(status))));
        PortalClient client;
        const auto metrics = [&client, this](const QString &user, const QString &role) {
            const PortalReply got = client.send("GET", u"/api/status"_s, m_school.token(user, role));
            return got.json().value(u"metrics"_s).toObject();
        };
        const QJsonObject hersOnly = metrics(u"tina"_s, u"Teacher"_s);
        QCOMPARE(hersOnly.value(u"total_students"_s).toInt(), 1);
        QCOMPARE(hersOnly.value(u"total_girls"_s).toInt(), 1);
        QCOMPARE(hersOnly.value(u"attendance_percent"_s).toDouble(), 0.0);
        const QJsonObject school = metrics(u"pat"_s, u"Principal"_s);
        QCOMPARE(school.value(u"total_students"_s).toInt(), 3);
        QCOMPARE(school.value(u"total_girls"_s).toInt(), 3);
        QVERIFY(qAbs(school.value(u"attendance_percent"_s).toDouble() - 200.0 / 3.0) < 0.01);
    }

    // The notice of a mark sent from a phone names the subject as it was stored, not as typed.
    void markNoticeNamesTheStoredSubject() {
        QVERIFY(holdSchoolSubjects(m_school.db(), {u"Mathematics"_s}));
        const int learner = rows(m_school.db(), u"SELECT id FROM students WHERE admission_no = 'ADM-100'"_s);
        PortalClient client;
        const PortalReply got =
            client.send("POST", u"/api/record-assessment"_s, m_school.token(u"pat"_s, u"Principal"_s),
                        QJsonDocument(QJsonObject{{u"student_id"_s, learner},
                                                  {u"subject"_s, u"  mathematics "_s},
                                                  {u"score"_s, 75}})
                            .toJson(QJsonDocument::Compact));
        QCOMPARE(got.status, 200);
        QVERIFY2(got.message().startsWith(u"Recorded Mathematics (75.0%"_s), qPrintable(got.message()));
    }

private:
    // Failures counted at another desk on the school file, by that desk's own key and clock:
    // each target's count, every failure from an address of its own.
    bool failAtTheOtherDesk(const QList<std::pair<QString, int>> &counts) {
        QTemporaryDir otherKeys;
        OtherConnection otherDesk(m_school.path());
        if (!otherKeys.isValid() || !otherDesk.ok()) return false;
        const auto restoreKey = qScopeGuard([] { resetWorkstationKeySource(); });
        setWorkstationKeySource(otherKeys.path(), QByteArrayLiteral("other-desk"));
        PortalLocks otherPortal(otherDesk.db());
        int address = 0;
        for (const auto &[target, failures] : counts)
            for (int i = 0; i < failures; ++i)
                if (!otherPortal.recordFailure(PortalLocks::addressKey(u"10.0.0.%1"_s.arg(address++)),
                                               target))
                    return false;
        return true;
    }

    PortalRouteSchool m_school;
};

QTEST_GUILESS_MAIN(LanSignInLimitsTest)
#include "tst_lan_signin_limits.moc"
