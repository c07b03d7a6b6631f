// The portal's three sign-ins (a parent, a member of staff, the Staff Access Code) and the
// limits on failed ones, kept in the school file for every desk.

#include "LanServerFixture.h"

using namespace quellora;
using namespace quellora::test;

class LanSignInTest : public LanServerTestBase {
    Q_OBJECT

private slots:
    // --- sign-in

    void parentSignIn_data() {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        const QString noMatch =
            QStringLiteral("No learner matched that Admission No and registered guardian phone.");
        // A parent's sign-in that matches no learner's registered phone.
        const auto unmatched = [&noMatch](const char *name, const char *admission, const char *phone) {
            QTest::newRow(name) << loginBody({{"mode", "parent"},
                                              {"admission_no", admission},
                                              {"guardian_phone", phone}})
                                << 401 << noMatch;
        };
        QTest::newRow("lower-case admission, the phone written another way")
            << loginBody(
                   {{"mode", " Parent "}, {"admission_no", "adm-100"}, {"guardian_phone", "(0) 712-345-678"}})
            << 200 << QString();
        QTest::newRow("username and password stand in")
            << loginBody({{"mode", "PARENT"}, {"username", "ADM-100"}, {"password", "0712 345678"}}) << 200
            << QString();
        // Phones are compared whole; another family's number that ends alike is no match.
        unmatched("another family's phone ending alike", "ADM-100", "0799345678");
        unmatched("the last six digits alone", "ADM-100", "345678");
        unmatched("wrong phone", "ADM-100", "0712345679");
        QTest::newRow("too few digits")
            << loginBody({{"mode", "parent"}, {"admission_no", "ADM-100"}, {"guardian_phone", "45678"}})
            << 401
            << QStringLiteral(
                   "Enter the learner Admission No and guardian phone number (at least 6 digits).");
        unmatched("registered phone too short", "ADM-200", "0700045678");
        // No number on record is no number to match: knowing the admission number is not enough.
        unmatched("a learner with no phone on record, any digits", "ADM-300", "123456");
        unmatched("a learner with no phone on record, a real number", "ADM-300", "0712345678");
    }

    void parentSignIn() {
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        const int id = addLearner(QStringLiteral("ADM-100"), QStringLiteral("Grade 4"), QString(),
                                  QStringLiteral("+254712345678"), QStringLiteral("  "));
        addLearner(QStringLiteral("ADM-200"), QStringLiteral("Grade 4"), QString(), QStringLiteral("45678"));
        addLearner(QStringLiteral("ADM-300"), QStringLiteral("Grade 4"), QString(), QString());
        const int audits = auditCount();
        const auto [code, reply] = postWithNetworkClient(body);
        QCOMPARE(code, status);
        QCOMPARE(auditCount(), audits);
        QCOMPARE(DatabaseManager::instance()->currentUser().id, 0);
        if (status != 200) {
            QCOMPARE(reply, lanFailure(message));
            return;
        }
        const QJsonObject object = QJsonDocument::fromJson(reply).object();
        QCOMPARE(member(object, "role"), QStringLiteral("Parent"));
        QCOMPARE(member(object, "username"), QStringLiteral("ADM-100"));
        QCOMPARE(member(object, "full_name"), QStringLiteral("Learner ADM-100 Guardian"));
        QCOMPARE(object.value(QLatin1String("student_id")).toInt(), id);
        QCOMPARE(member(object, "school_name"), QStringLiteral("Your School"));
        QCOMPARE(keysOf(object),
                 QByteArray("academic_year,campus_name,currency,current_term,full_name,ok,role,"
                            "school_name,student_id,student_name,token,username"));
        QString user, role;
        QVERIFY(m_server->verifySessionToken(member(object, "token"), &user, &role));
        QCOMPARE(role, QStringLiteral("Parent:%1").arg(id));
        QCOMPARE(user, QStringLiteral("ADM-100"));
    }

    // A non-empty pairing code decides the mode, even beside a right password.
    void pairingSignIn() {
        addAccount(QStringLiteral("amina"), QStringLiteral("Bursar"), QStringLiteral("pass-amina"));
        const QString code = m_server->pairingToken().value();
        QCOMPARE(code.size(), 16);
        QCOMPARE(code, code.toUpper());
        auto [status, reply] =
            postWithNetworkClient(loginBody({{"pairing_token", " " + code.toUtf8() + " "}}));
        QCOMPARE(status, 200);
        const QJsonObject object = QJsonDocument::fromJson(reply).object();
        QCOMPARE(keysOf(object), QByteArray("ok,role,token"));
        QString user;
        QVERIFY(m_server->verifySessionToken(member(object, "token"), &user));
        QCOMPARE(user, QStringLiteral("lan_paired_admin"));
        const RawReply paired = rawExchange(m_port, {getRequest("/api/status", member(object, "token"))});
        QCOMPARE(paired.statusLine(), QByteArray("HTTP/1.1 200 OK"));

        std::tie(status, reply) = postWithNetworkClient(
            loginBody({{"pairing_token", "WRONG"}, {"username", "amina"}, {"password", "pass-amina"}}));
        QCOMPARE(status, 401);
        QCOMPARE(reply, lanFailure(QStringLiteral("Invalid workstation pairing token.")));
    }

    // A1 and B12: the portal's password sign-in is the desktop's check, lockout and entry,
    // without taking the desk; a route's writes name the caller, and the desk's user is back.
    void passwordSignInLeavesTheDesktopUser() {
        addAccount(QStringLiteral("amina"), QStringLiteral("Principal"), QStringLiteral("pass-amina"));
        UserRecord desk;
        desk.id = 77;
        desk.username = QStringLiteral("desk");
        desk.role = QStringLiteral("Secretary");
        DatabaseManager::instance()->setCurrentUser(desk);

        auto [status, reply] =
            postWithNetworkClient(loginBody({{"username", " amina "}, {"password", "nope"}}));
        QCOMPARE(status, 401);
        QCOMPARE(reply, lanFailure(QStringLiteral("Invalid username or password.")));
        QCOMPARE(scalar(m_database->db(),
                        QStringLiteral("SELECT failed_attempts FROM users WHERE username = 'amina'"))
                     .toInt(),
                 0);
        // Recorded under the account typed, not under the desk's user.
        QCOMPARE(scalar(m_database->db(),
                        QStringLiteral("SELECT actor FROM audit_logs WHERE action = 'AUTH_FAILED'"))
                     .toString(),
                 QStringLiteral("amina"));

        // B12: an unknown name costs the same derivation as a wrong password.
        const quint64 before = pbkdf2DerivationCount();
        std::tie(status, reply) =
            postWithNetworkClient(loginBody({{"username", "ghost"}, {"password", "nope"}}));
        QCOMPARE(reply, lanFailure(QStringLiteral("Invalid username or password.")));
        QCOMPARE(pbkdf2DerivationCount() - before, quint64(1));

        std::tie(status, reply) =
            postWithNetworkClient(loginBody({{"username", "amina"}, {"password", "pass-amina"}}));
        QCOMPARE(status, 200);
        const QJsonObject object = QJsonDocument::fromJson(reply).object();
        QCOMPARE(keysOf(object),
                 QByteArray("academic_year,campus_name,currency,current_term,full_name,ok,role,"
                            "school_name,token,username"));
        QCOMPARE(member(object, "role"), QStringLiteral("Principal"));
        QCOMPARE(DatabaseManager::instance()->currentUser().username, QStringLiteral("desk"));
        QCOMPARE(scalar(m_database->db(),
                        QStringLiteral("SELECT actor FROM audit_logs WHERE action = 'USER_LOGIN'"))
                     .toString(),
                 QStringLiteral("amina"));

        const RawReply written =
            rawExchange(m_port, {postRequest("/api/record-assessment", "{}", member(object, "token"))});
        QCOMPARE(written.statusLine(), QByteArray("HTTP/1.1 200 OK"));
        QCOMPARE(g_actingUser, QStringLiteral("amina"));
        QCOMPARE(scalar(m_database->db(),
                        QStringLiteral("SELECT actor FROM audit_logs WHERE action = 'PORTAL_TEST_WRITE'"))
                     .toString(),
                 QStringLiteral("amina"));
        QCOMPARE(DatabaseManager::instance()->actingUser().username, QStringLiteral("desk"));

        // A body that is no JSON is a password sign-in with nothing in it, and writes nothing.
        const int audits = auditCount();
        const RawReply garbled = rawExchange(m_port, {postRequest("/api/login", "{\"username\": ")});
        QCOMPARE(garbled.body(), lanFailure(QStringLiteral("Invalid username or password.")));
        QCOMPARE(auditCount(), audits);
    }

    // A7: five failures from one address, or against one account, admission number or code,
    // refuse it for 15 minutes with the mode's own failure reply, the right answer included.
    void signInFailuresAreLimited() {
        addLearner(QStringLiteral("ADM-500"), QStringLiteral("Grade 4"), QString(),
                   QStringLiteral("0712000500"));
        addLearner(QStringLiteral("ADM-501"), QStringLiteral("Grade 4"), QString(),
                   QStringLiteral("0712000501"));
        addAccount(QStringLiteral("amina"), QStringLiteral("Bursar"), QStringLiteral("pass-amina"));
        const QString code = m_server->pairingToken().value();
        const auto parent = [](const char *admission, const char *phone) {
            return postRequest(
                "/api/login",
                loginBody({{"mode", "parent"}, {"admission_no", admission}, {"guardian_phone", phone}}));
        };
        const auto status = [this](const QByteArray &request, const QString &from) {
            return rawExchange(m_port, {request}, 0, from).statusLine();
        };
        const QByteArray ok("HTTP/1.1 200 OK"), refused("HTTP/1.1 401 Unauthorized");
        const QByteArray noMatch =
            lanFailure(QStringLiteral("No learner matched that Admission No and registered guardian phone."));

        // Against one admission number from five addresses: refused from a sixth.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(status(parent("ADM-500", "0700000000"), QStringLiteral("127.0.0.%1").arg(10 + i)),
                     refused);
        const RawReply blocked =
            rawExchange(m_port, {parent("adm-500", "0712000500")}, 0, QStringLiteral("127.0.0.20"));
        QCOMPARE(blocked.body(), noMatch);
        QCOMPARE(status(parent("ADM-501", "0712000501"), QStringLiteral("127.0.0.20")), ok);

        // From one address against several numbers and modes: that address is refused, others not.
        const QString noisy = QStringLiteral("127.0.0.30");
        QCOMPARE(status(parent("ADM-501", "0700000000"), noisy), refused);
        QCOMPARE(status(postRequest("/api/login", loginBody({{"pairing_token", "WRONG-CODE"}})), noisy),
                 refused);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(
                status(postRequest("/api/login", loginBody({{"username", "nobody" + QByteArray::number(i)},
                                                            {"password", "x"}})),
                       noisy),
                refused);
        const RawReply password = rawExchange(
            m_port,
            {postRequest("/api/login", loginBody({{"username", "amina"}, {"password", "pass-amina"}}))}, 0,
            noisy);
        // The right password from the refused address is told to wait and how long, in words that
        // are the same for a name nobody holds, a learner's number and the access code.
        const QByteArray wait = lanFailure(
            QStringLiteral("Too many failed sign-in attempts from this device. Try again in 15 minute(s)."));
        QCOMPARE(password.statusLine(), refused);
        QCOMPARE(password.body(), wait);
        const auto refusedFromNoisy = [this, &noisy](const QByteArray &request) {
            return rawExchange(m_port, {request}, 0, noisy).body();
        };
        QCOMPARE(refusedFromNoisy(
                     postRequest("/api/login", loginBody({{"username", "nobody9"}, {"password", "x"}}))),
                 wait);
        QCOMPARE(refusedFromNoisy(postRequest("/api/login", loginBody({{"pairing_token", code.toUtf8()}}))),
                 wait);
        QCOMPARE(refusedFromNoisy(parent("ADM-501", "0712000501")), wait);
        QCOMPARE(status(postRequest("/api/login", loginBody({{"pairing_token", code.toUtf8()}})), noisy),
                 refused);
        QCOMPARE(status(parent("ADM-501", "0712000501"), noisy), refused);
        QCOMPARE(status(parent("ADM-501", "0712000501"), QStringLiteral("127.0.0.31")), ok);

        // Wrong codes count against the address that sent them, never against the code: five
        // from one device refuse that device, while every other phone still pairs.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(status(postRequest("/api/login", loginBody({{"pairing_token", "WRONG-CODE"}})),
                            QStringLiteral("127.0.0.40")),
                     refused);
        const RawReply pairing =
            rawExchange(m_port, {postRequest("/api/login", loginBody({{"pairing_token", code.toUtf8()}}))}, 0,
                        QStringLiteral("127.0.0.40"));
        QCOMPARE(pairing.body(),
                 lanFailure(QStringLiteral(
                     "Too many failed sign-in attempts from this device. Try again in 15 minute(s).")));
        for (int i = 0; i < 4; ++i)
            QCOMPARE(status(postRequest("/api/login", loginBody({{"pairing_token", "WRONG-CODE"}})),
                            QStringLiteral("127.0.0.%1").arg(41 + i)),
                     refused);
        QCOMPARE(status(postRequest("/api/login", loginBody({{"pairing_token", code.toUtf8()}})),
                        QStringLiteral("127.0.0.50")),
                 ok);

        // Fifteen minutes on, all of them sign in again.
        Clock::pin(Clock::currentDateTimeUtc().addSecs(15 * 60 + 1));
        QCOMPARE(status(parent("ADM-500", "0712000500"), QStringLiteral("127.0.0.20")), ok);
        QCOMPARE(status(postRequest("/api/login", loginBody({{"pairing_token", code.toUtf8()}})), noisy), ok);
        QCOMPARE(
            status(postRequest("/api/login", loginBody({{"username", "amina"}, {"password", "pass-amina"}})),
                   noisy),
            ok);
    }

    // A7: wrong passwords from phones lock that account's portal sign-in only. The desk still
    // signs the owner in, the stored lock and count stay untouched, and no reply tells a known
    // name from an unknown one, not even by how many attempts remain.
    void portalFailuresLockOnlyThePortal() {
        addAccount(QStringLiteral("head"), QStringLiteral("Principal"), QStringLiteral("pass-head"));
        const auto attempt = [this](const QByteArray &username, const QByteArray &password, int address) {
            return staffSignIn(username, password, QStringLiteral("127.0.0.%1").arg(address));
        };
        for (int i = 0; i < 5; ++i) {
            const RawReply known = attempt("head", "guess", 60 + i);
            const RawReply unknown = attempt("nobody", "guess", 70 + i);
            QCOMPARE(known.statusLine(), QByteArray("HTTP/1.1 401 Unauthorized"));
            QCOMPARE(known.body(), unknown.body());
            QCOMPARE(known.body(), lanFailure(QStringLiteral("Invalid username or password.")));
        }
        QCOMPARE(auditCount(QStringLiteral("AUTH_FAILED")), 5);
        QCOMPARE(scalar(m_database->db(),
                        QStringLiteral("SELECT details FROM audit_logs WHERE action = 'AUTH_FAILED' "
                                       "ORDER BY id DESC LIMIT 1"))
                     .toString(),
                 QStringLiteral("Failed password attempt #5 for user head"));
        // The portal's lock is in the trail as the desk's is; a name no account has is not.
        QCOMPARE(
            queryRows(m_database->db(), QStringLiteral("SELECT actor, details FROM audit_logs WHERE "
                                                       "action = 'USER_LOCKOUT'")),
            QStringList{QStringLiteral("head|Locked account head for 15 minutes after 5 failed attempts")});

        // The account's portal sign-in is refused from anywhere, with the failure's own reply.
        const RawReply locked = attempt("head", "pass-head", 80);
        QCOMPARE(locked.statusLine(), QByteArray("HTTP/1.1 401 Unauthorized"));
        QCOMPARE(locked.body(), lanFailure(QStringLiteral("Invalid username or password.")));
        QCOMPARE(attempt("nobody", "pass-head", 81).body(), locked.body());
        QCOMPARE(queryRows(m_database->db(), QStringLiteral("SELECT actor, details FROM audit_logs WHERE "
                                                            "action = 'AUTH_LOCKED_ATTEMPT'")),
                 QStringList{QStringLiteral("head|Blocked login attempt while locked for user head")});
        QCOMPARE(auditCount(QStringLiteral("USER_LOCKOUT")), 1);

        // The desk is not locked.
        QCOMPARE(scalar(m_database->db(),
                        QStringLiteral("SELECT failed_attempts || '|' || locked_until FROM users "
                                       "WHERE username = 'head'"))
                     .toString(),
                 QStringLiteral("0|"));
        UserRecord desk;
        QString error;
        QVERIFY2(DatabaseManager::instance()->authenticateUser(QStringLiteral("head"),
                                                               QStringLiteral("pass-head"), &desk, &error),
                 qPrintable(error));
        QCOMPARE(desk.username, QStringLiteral("head"));

        Clock::pin(Clock::currentDateTimeUtc().addSecs(15 * 60 + 1));
        QCOMPARE(attempt("head", "pass-head", 80).statusLine(), QByteArray("HTTP/1.1 200 OK"));
    }

    // A refusal while an account is locked counts against the phone like a wrong password,
    // and one phone's tries at the locked account are entered once a minute: a phone hammering
    // it is itself stopped after five and never fills the trail.
    void hammeringALockedAccountStopsThePhone() {
        addAccount(QStringLiteral("head"), QStringLiteral("Principal"), QStringLiteral("pass-head"));
        addAccount(QStringLiteral("amina"), QStringLiteral("Bursar"), QStringLiteral("pass-amina"));
        const auto attempt = [this](const QByteArray &username, const QByteArray &password,
                                    const QString &from) {
            return staffSignIn(username, password, from).statusLine();
        };
        const QByteArray ok("HTTP/1.1 200 OK"), refused("HTTP/1.1 401 Unauthorized");
        // Locked from five other phones, one wrong password each.
        for (int i = 0; i < 5; ++i)
            QCOMPARE(attempt("head", "guess", QStringLiteral("127.0.0.%1").arg(130 + i)), refused);
        const QString hammer = QStringLiteral("127.0.0.140");
        for (int i = 0; i < 30; ++i)
            QCOMPARE(attempt(i % 2 ? "head" : "HEAD", "pass-head", hammer), refused);
        QCOMPARE(auditCount(QStringLiteral("AUTH_LOCKED_ATTEMPT")), 1);
        // Stopped itself: its own right password for another account is refused, from it only.
        QCOMPARE(attempt("amina", "pass-amina", hammer), refused);
        QCOMPARE(attempt("amina", "pass-amina", QStringLiteral("127.0.0.141")), ok);
        // A minute on, its next try is entered again, and only one.
        Clock::pin(Clock::currentDateTimeUtc().addSecs(PortalLocks::kLockedAttemptEntrySeconds));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(attempt("head", "pass-head", hammer), refused);
        QCOMPARE(auditCount(QStringLiteral("AUTH_LOCKED_ATTEMPT")), 2);
        QCOMPARE(queryRows(m_database->db(), QStringLiteral("SELECT DISTINCT actor FROM audit_logs WHERE "
                                                            "action = 'AUTH_LOCKED_ATTEMPT'")),
                 QStringList{QStringLiteral("head")});
    }

    // The same for a parent's sign-in: tries at a learner locked by other phones' wrong numbers
    // count against the phone that makes them, the right number included, and stop it after five.
    void hammeringALockedLearnerStopsThePhone() {
        addLearner(QStringLiteral("ADM-800"), QStringLiteral("Grade 4"), QString(),
                   QStringLiteral("0712000800"));
        addLearner(QStringLiteral("ADM-801"), QStringLiteral("Grade 4"), QString(),
                   QStringLiteral("0712000801"));
        const auto attempt = [this](const QByteArray &admission, const QByteArray &phone,
                                    const QString &from) {
            return rawExchange(m_port,
                               {postRequest("/api/login", loginBody({{"mode", "parent"},
                                                                     {"admission_no", admission},
                                                                     {"guardian_phone", phone}}))},
                               0, from)
                .statusLine();
        };
        const QByteArray ok("HTTP/1.1 200 OK"), refused("HTTP/1.1 401 Unauthorized");
        for (int i = 0; i < 5; ++i)
            QCOMPARE(attempt("ADM-800", "0700000000", QStringLiteral("127.0.0.%1").arg(160 + i)), refused);
        const QString hammer = QStringLiteral("127.0.0.170");
        for (int i = 0; i < 5; ++i)
            QCOMPARE(attempt("ADM-800", "0712000800", hammer), refused);
        QCOMPARE(attempt("ADM-801", "0712000801", hammer), refused);
        QCOMPARE(attempt("ADM-801", "0712000801", QStringLiteral("127.0.0.171")), ok);
    }

    // A portal lock is the school's. A lock a phone set through this desk's portal is
    // listed at the other desk on the same file and lifted there, and the reverse; lifting clears
    // that account's failures only: the phone that locked it gets its owner in, while what a
    // phone guessed against other accounts stays counted against it.
    void portalLocksAreTheSchoolsOnEveryDesk() {
        addAccount(QStringLiteral("head"), QStringLiteral("Principal"), QStringLiteral("pass-head"));
        addAccount(QStringLiteral("amina"), QStringLiteral("Bursar"), QStringLiteral("pass-amina"));
        addAccount(QStringLiteral("bob"), QStringLiteral("Teacher"), QStringLiteral("pass-bob"));
        addAccount(QStringLiteral("tom"), QStringLiteral("Teacher"), QStringLiteral("pass-tom"));
        const UserRecord head = headAccount();
        const auto attempt = [this](const QByteArray &username, const QByteArray &password,
                                    const QString &from) {
            return staffSignIn(username, password, from).statusLine();
        };
        const QByteArray ok("HTTP/1.1 200 OK"), refused("HTTP/1.1 401 Unauthorized");
        const auto lockedAt = [](const QSqlDatabase &db, const UserRecord &actor) {
            const Fetched<QList<AccountRecord>> accounts = UserStore(db, actor).fetchAccounts();
            QStringList locked;
            for (const AccountRecord &account : accounts.value())
                if (account.locked) locked << account.username;
            return locked;
        };
        const QString mistyper = QStringLiteral("127.0.0.150"), guesser = QStringLiteral("127.0.0.151");
        // The guesser tries three colleagues and amina once; the owner mistypes four times.
        for (const QByteArray &name : {QByteArray("tom"), QByteArray("tom"), QByteArray("head")})
            QCOMPARE(attempt(name, "guess", guesser), refused);
        QCOMPARE(attempt("amina", "guess", guesser), refused);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(attempt("amina", "mistyped", mistyper), refused);
        QCOMPARE(attempt("amina", "pass-amina", mistyper), refused);

        OtherConnection otherDesk(m_database->path());
        QVERIFY(otherDesk.ok());
        QCOMPARE(lockedAt(otherDesk.db(), head), QStringList{QStringLiteral("amina")});
        QString error;
        QVERIFY2(UserStore(otherDesk.db(), head).unlockAccount(QStringLiteral("amina"), &error),
                 qPrintable(error));
        QCOMPARE(lockedAt(m_database->db(), head), QStringList());
        QCOMPARE(attempt("amina", "pass-amina", mistyper), ok);
        // The guesser's three guesses at others stand: two more and it is stopped.
        QCOMPARE(attempt("tom", "guess", guesser), refused);
        QCOMPARE(attempt("tom", "guess", guesser), refused);
        QCOMPARE(attempt("tom", "pass-tom", guesser), refused);
        QCOMPARE(attempt("tom", "pass-tom", QStringLiteral("127.0.0.152")), ok);

        // A lock the other desk's portal counted is listed here, holds here, and is lifted here.
        const QString phone = QStringLiteral("127.0.0.153");
        PortalLocks otherPortal(otherDesk.db());
        for (int i = 0; i < PortalLocks::kMaxFailures; ++i)
            QVERIFY(otherPortal.recordFailure(PortalLocks::addressKey(phone),
                                              PortalLocks::accountKey(QStringLiteral("bob"))));
        QCOMPARE(lockedAt(m_database->db(), head), QStringList{QStringLiteral("bob")});
        QCOMPARE(attempt("bob", "pass-bob", QStringLiteral("127.0.0.154")), refused);
        QVERIFY2(UserStore(m_database->db(), head).unlockAccount(QStringLiteral("bob"), &error),
                 qPrintable(error));
        QCOMPARE(lockedAt(otherDesk.db(), head), QStringList());
        QCOMPARE(attempt("bob", "pass-bob", phone), ok);
    }

    // The Staff Access Code is one code for the school, whichever desk made it. Two desks on
    // one school file, each with its own workstation key: a code replaced at either is the only
    // one this portal takes, the sessions of the old one end, and the serving desk never writes
    // its own older code back. The code is shown only at the desk that made it.
    // A code this desk can still read is shown only while the school's check is its own: once the
    // check names another code, the old one is neither shown nor accepted.
    void accessCodeShownOnlyWhileItIsTheSchools() {
        addAccount(QStringLiteral("head"), QStringLiteral("Principal"));
        const QString first = m_server->pairingToken().value();
        QCOMPARE(first.size(), 16);
        const QVariant firstStored =
            scalar(m_database->db(),
                   QStringLiteral("SELECT value FROM school_settings WHERE key = 'lan_pairing_token'"));
        QString error;
        {
            ActingUserScope acting(headAccount());
            QVERIFY2(m_server->replacePairingToken(&error), qPrintable(error));
        }
        QVERIFY(m_server->pairingToken().value() != first);
        // The old code put back beside the new code's check, as a desk that missed the change holds it.
        QSqlQuery putBack(m_database->db());
        putBack.prepare(
            QStringLiteral("UPDATE school_settings SET value = ? WHERE key = 'lan_pairing_token'"));
        putBack.addBindValue(firstStored);
        QVERIFY(putBack.exec());
        const StaffAccessCode code(m_database->db());
        QCOMPARE(code.shown().value(), QString());
        QVERIFY(!code.accepts(first).value());
    }

    void accessCodeIsOneForTheSchool() {
        addAccount(QStringLiteral("head"), QStringLiteral("Principal"));
        const UserRecord head = headAccount();
        QTemporaryDir deskKeys, otherKeys;
        QVERIFY(deskKeys.isValid() && otherKeys.isValid());
        const auto restoreKey = qScopeGuard([] { resetWorkstationKeySource(); });
        const auto atDesk = [&](bool serving) {
            setWorkstationKeySource(serving ? deskKeys.path() : otherKeys.path(),
                                    serving ? QByteArray("serving-desk") : QByteArray("other-desk"));
        };
        const auto pairWith = [this](const QString &code) {
            const auto [status, reply] = postWithNetworkClient(loginBody({{"pairing_token", code.toUtf8()}}));
            return std::pair{status, tokenIn(reply)};
        };
        const auto stored = [this] {
            return queryRows(m_database->db(),
                             QStringLiteral("SELECT key || '=' || value FROM school_settings "
                                            "WHERE key LIKE 'lan_pairing_token%' ORDER BY key"));
        };
        const QByteArray ok("HTTP/1.1 200 OK"), refused("HTTP/1.1 401 Unauthorized");

        atDesk(true);
        const QString first = m_server->pairingToken().value();
        QCOMPARE(first.size(), 16);
        const auto [firstStatus, firstSession] = pairWith(first);
        QCOMPARE(firstStatus, 200);

        OtherConnection otherDesk(m_database->path());
        QVERIFY(otherDesk.ok());
        atDesk(false);
        const StaffAccessCode there(otherDesk.db());
        // Made at the serving desk: shown there only, and the school's code here too.
        QCOMPARE(there.shown().value(), QString());
        QVERIFY(there.accepts(first).value());
        QString error;
        QVERIFY2(there.replace(head, &error), qPrintable(error));
        const QString second = there.shown().value();
        QCOMPARE(second.size(), 16);
        QVERIFY(second != first);

        atDesk(true);
        const QStringList kept = stored();
        QCOMPARE(m_server->pairingToken().value(), QString());
        QCOMPARE(statusWith(firstSession), refused);
        QCOMPARE(pairWith(first).first, 401);
        const auto [secondStatus, secondSession] = pairWith(second);
        QCOMPARE(secondStatus, 200);
        QCOMPARE(statusWith(secondSession), ok);
        QCOMPARE(m_server->pairingToken().value(), QString());
        QCOMPARE(stored(), kept);

        // New Code at the serving desk ends the other desk's code and its sessions as well.
        {
            ActingUserScope acting(head);
            QVERIFY2(m_server->replacePairingToken(&error), qPrintable(error));
        }
        const QString third = m_server->pairingToken().value();
        QCOMPARE(third.size(), 16);
        QVERIFY(third != second);
        QCOMPARE(statusWith(secondSession), refused);
        QCOMPARE(pairWith(second).first, 401);
        QCOMPARE(pairWith(third).first, 200);
        atDesk(false);
        QVERIFY(there.accepts(third).value());
        QVERIFY(!there.accepts(second).value());
        QCOMPARE(there.shown().value(), QString());
        QCOMPARE(auditCount(QStringLiteral("STAFF_ACCESS_CODE_REPLACED")), 2);
    }

    // A file an earlier version wrote keeps its code encrypted for the workstation that made it
    // and no check. At a desk that cannot read it a new code replaces it, and the replacement is
    // entered in the trail as a New Code is; a file whose code this desk reads keeps it, and a
    // school that held no code gets its first without an entry.
    void replacingAnEarlierCodeIsAudited_data() {
        QTest::addColumn<QString>("madeAt");
        QTest::addColumn<bool>("kept");
        QTest::addColumn<int>("entries");
        QTest::newRow("made at another workstation") << QStringLiteral("other") << false << 1;
        QTest::newRow("made at this desk") << QStringLiteral("this") << true << 0;
        QTest::newRow("no code at all") << QString() << false << 0;
    }
    void replacingAnEarlierCodeIsAudited() {
        QFETCH(QString, madeAt);
        QFETCH(bool, kept);
        QFETCH(int, entries);
        QTemporaryDir deskKeys, otherKeys;
        QVERIFY(deskKeys.isValid() && otherKeys.isValid());
        const auto restoreKey = qScopeGuard([] { resetWorkstationKeySource(); });
        const auto atDesk = [&](bool serving) {
            setWorkstationKeySource(serving ? deskKeys.path() : otherKeys.path(),
                                    serving ? QByteArray("serving-desk") : QByteArray("other-desk"));
        };
        const QString earlier = QStringLiteral("A1B2C3D4E5F60718");
        atDesk(madeAt != QStringLiteral("other"));
        const QString stored = madeAt.isEmpty() ? QString() : encryptSettingValue(earlier);
        QVERIFY(exec(m_database->db(),
                     QStringLiteral("DELETE FROM school_settings WHERE key LIKE 'lan_pairing_token%'")));
        if (!stored.isEmpty())
            QVERIFY(exec(
                m_database->db(),
                QStringLiteral("INSERT INTO school_settings (key, value) VALUES ('lan_pairing_token', '%1')")
                    .arg(stored)));
        atDesk(true);
        const int before = auditCount(QStringLiteral("STAFF_ACCESS_CODE_REPLACED"));
        const Fetched<QString> code = m_server->pairingToken();
        QVERIFY2(code.ok(), qPrintable(code.why()));
        QCOMPARE(code.value() == earlier, kept);
        QCOMPARE(code.value().size(), 16);
        QCOMPARE(auditCount(QStringLiteral("STAFF_ACCESS_CODE_REPLACED")) - before, entries);
        // Asked again, nothing more is replaced or entered.
        QCOMPARE(m_server->pairingToken().value(), code.value());
        QCOMPARE(auditCount(QStringLiteral("STAFF_ACCESS_CODE_REPLACED")) - before, entries);
    }

    // A sign-in whose session stamp cannot be read (an account's count of changes, a learner's
    // count of phone changes, the access code's check) is a failure with a sentence: no token
    // that fails at its first use, no sign-in entered, nothing counted.
    void signInWithUnreadSessionStampFails_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("rows");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("message");
        QTest::newRow("staff account")
            << QStringLiteral("users") << QStringLiteral("session_changes") << QStringLiteral("1")
            << loginBody({{"username", "amina"}, {"password", "pass-amina"}})
            << QStringLiteral("The user accounts could not be read. Please try again.");
        QTest::newRow("parent")
            << QStringLiteral("students") << QStringLiteral("guardian_phone_changes") << QStringLiteral("1")
            << loginBody({{"mode", "parent"}, {"admission_no", "ADM-100"}, {"guardian_phone", "0712345678"}})
            << QStringLiteral(
                   "The learner records could not be read, so nobody was signed in. Please try again.");
        QTest::newRow("access code")
            << QStringLiteral("school_settings") << QStringLiteral("value")
            << QStringLiteral("key = 'lan_pairing_token_check'") << QByteArray("code")
            << QStringLiteral("The Staff Access Code could not be read from the school's settings, so it "
                              "could not be checked. Please try again.");
    }

    void signInWithUnreadSessionStampFails() {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, rows);
        QFETCH(QByteArray, body);
        QFETCH(QString, message);
        addAccount(QStringLiteral("amina"), QStringLiteral("Bursar"), QStringLiteral("pass-amina"));
        addLearner(QStringLiteral("ADM-100"), QStringLiteral("Grade 4"), QStringLiteral("East"),
                   QStringLiteral("0712345678"));
        if (body == "code") body = loginBody({{"pairing_token", m_server->pairingToken().value().toUtf8()}});
        const int audits = auditCount();
        {
            UnreadableColumn unread(m_database->db(), table, column, rows);
            QVERIFY(unread.ok());
            const auto [status, reply] = postWithNetworkClient(body);
            QCOMPARE(status, 500);
            QCOMPARE(reply, lanFailure(message));
        }
        QCOMPARE(auditCount(), audits);
        QCOMPARE(
            scalar(m_database->db(), QStringLiteral("SELECT COUNT(*) FROM portal_sign_in_failures")).toInt(),
            0);
        const auto [status, reply] = postWithNetworkClient(body);
        QCOMPARE(status, 200);
        QCOMPARE(statusWith(tokenIn(reply)), QByteArray("HTTP/1.1 200 OK"));
    }
};

QTEST_MAIN(LanSignInTest)
#include "tst_lan_signin.moc"
