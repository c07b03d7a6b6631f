// The portal's session tokens: how long they last, what ends them (the account, its password
// and role, the Staff Access Code, the guardian's phone, another school file), at any desk.

#include "LanServerFixture.h"

#include "core/backup/BackupSteps.h"
#include "core/database/FileAlone.h"

using namespace quellora;
using namespace quellora::test;

namespace {

// The pocket-money route as the school runs it, telling the test once it has begun: the
// session was checked before it, and its write is still to come.
LanHandler g_walletRoute = nullptr;
std::atomic<bool> g_walletRouteBegun{false};

void walletRouteTellingItBegan(LanExchange &exchange) {
    g_walletRouteBegun = true;
    g_walletRoute(exchange);
}

} // namespace

class LanSessionsTest : public LanServerTestBase {
    Q_OBJECT

private slots:
    // --- session tokens

    void tokensExpireAfterEightHours() {
        const QString token = m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Bursar"));
        const qsizetype dot = token.indexOf(u'.');
        const QByteArray claims =
            QByteArray::fromBase64(token.left(dot).toLatin1(), QByteArray::Base64UrlEncoding);
        const qint64 issued = Clock::currentDateTimeUtc().toSecsSinceEpoch();
        // Each sign-in a session of its own: a nonce of 10 random bytes among the claims.
        const QRegularExpressionMatch nonce =
            QRegularExpression(QStringLiteral(R"re(,"n":"([0-9a-f]{20})")re"))
                .match(QString::fromUtf8(claims));
        QVERIFY2(nonce.hasMatch(), claims.constData());
        QCOMPARE(QString::fromUtf8(claims).remove(nonce.captured(0)),
                 QStringLiteral(R"({"exp":%1,"r":"Bursar","u":"amina"})").arg(issued + 28800));
        QCOMPARE(token.size() - dot - 1, 43);
        QVERIFY(!token.contains(u'='));

        const QDateTime issuedAt = Clock::currentDateTimeUtc();
        Clock::pin(issuedAt.addSecs(28800));
        QString user, role;
        QVERIFY(m_server->verifySessionToken(token, &user, &role));
        QCOMPARE(user, QStringLiteral("amina"));
        QCOMPARE(role, QStringLiteral("Bursar"));
        Clock::pin(issuedAt.addSecs(28801));
        user = QStringLiteral("untouched");
        QVERIFY(!m_server->verifySessionToken(token, &user, &role));
        QCOMPARE(user, QStringLiteral("untouched"));
    }

    void forgedTokensAreRefused() {
        const QString token = m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Bursar"));
        const qsizetype dot = token.indexOf(u'.');
        const QString claims = token.left(dot);
        const QString signature = token.mid(dot + 1);
        QString tampered = token;
        tampered[tampered.size() - 5] = tampered.at(tampered.size() - 5) == u'A' ? u'B' : u'A';
        const QByteArray rawClaims = QByteArray::fromBase64(claims.toLatin1(), QByteArray::Base64UrlEncoding);
        const QString padded =
            QString::fromLatin1(rawClaims.toBase64(QByteArray::Base64UrlEncoding)) + u'.' + signature;
        const QString promoted = QString::fromLatin1(QByteArray(rawClaims)
                                                         .replace("Bursar", "Principal")
                                                         .toBase64(QByteArray::Base64UrlEncoding |
                                                                   QByteArray::OmitTrailingEquals)) +
                                 u'.' + signature;
        const QStringList forged{tampered,
                                 padded,
                                 promoted,
                                 u'.' + signature,
                                 claims + signature,
                                 QString(),
                                 claims + u'.',
                                 token + QStringLiteral(".x"),
                                 signature.left(10) + u'.' + claims};
        QVERIFY(rawClaims.size() % 3 != 0); // the padded form differs from the issued one
        for (const QString &candidate : forged)
            QVERIFY2(!m_server->verifySessionToken(candidate), qPrintable(candidate));
        QVERIFY(m_server->verifySessionToken(token));

        // A new run signs with a new key: the old token is refused, a new sign-in works.
        m_server->renewSessionKey();
        QVERIFY(!m_server->verifySessionToken(token));
        QVERIFY(m_server->verifySessionToken(
            m_server->issueSessionToken(QStringLiteral("a"), QStringLiteral("b"))));
    }

    // A8: a session ends with its account: deleted, switched off or given another role.
    void sessionsFollowTheirAccount_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("unchanged") << QString();
        QTest::newRow("deleted") << QStringLiteral("DELETE FROM users WHERE username = 'amina'");
        QTest::newRow("deactivated") << QStringLiteral(
            "UPDATE users SET active = 0 WHERE username = 'amina'");
        QTest::newRow("role changed")
            << QStringLiteral("UPDATE users SET role = 'Teacher' WHERE username = 'amina'");
    }

    void sessionsFollowTheirAccount() {
        QFETCH(QString, change);
        addAccount(QStringLiteral("amina"), QStringLiteral("Bursar"));
        const QString token = m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Bursar"));
        if (!change.isEmpty()) QVERIFY(exec(m_database->db(), change));
        const RawReply got = rawExchange(m_port, {getRequest("/api/finance-ops", token)});
        QCOMPARE(got.statusLine(),
                 change.isEmpty() ? QByteArray("HTTP/1.1 200 OK") : QByteArray("HTTP/1.1 401 Unauthorized"));
    }

    // A session signed in with a password ends when the account's password or role is changed
    // through the account operations, and only then.
    void accountChangesEndSessions_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("ends");
        QTest::newRow("nothing changed") << "" << false;
        QTest::newRow("own password changed") << "own" << true;
        QTest::newRow("password set by the principal") << "password" << true;
        QTest::newRow("role set by the principal") << "role" << true;
        QTest::newRow("role set and set back") << "role and back" << true;
        QTest::newRow("disabled and enabled again") << "disabled and back" << true;
        QTest::newRow("another account's password set") << "other" << false;
    }

    void accountChangesEndSessions() {
        QFETCH(QString, change);
        QFETCH(bool, ends);
        addAccount(QStringLiteral("head"), QStringLiteral("Principal"));
        addAccount(QStringLiteral("amina"), QStringLiteral("Bursar"), QStringLiteral("pass-amina"));
        addAccount(QStringLiteral("tom"), QStringLiteral("Teacher"), QStringLiteral("pass-tom"));
        const auto [status, reply] =
            postWithNetworkClient(loginBody({{"username", "amina"}, {"password", "pass-amina"}}));
        QCOMPARE(status, 200);
        const QString token = tokenIn(reply);
        QCOMPARE(rawExchange(m_port, {getRequest("/api/finance-ops", token)}).statusLine(),
                 QByteArray("HTTP/1.1 200 OK"));

        auto *dbm = DatabaseManager::instance();
        UserRecord head;
        head.id = 1;
        head.username = QStringLiteral("head");
        head.role = QStringLiteral("Principal");
        QString error;
        bool done = true;
        if (change == QLatin1String("own")) {
            UserRecord amina;
            amina.id = 2;
            amina.username = QStringLiteral("amina");
            amina.role = QStringLiteral("Bursar");
            ActingUserScope acting(amina);
            done =
                dbm->changeOwnPassword(QStringLiteral("pass-amina"), QStringLiteral("Kilima-2026!"), &error);
        } else if (change == QLatin1String("password")) {
            ActingUserScope acting(head);
            done = dbm->setUserPassword(QStringLiteral("amina"), QStringLiteral("Kilima-2026!"), &error);
        } else if (change == QLatin1String("role")) {
            ActingUserScope acting(head);
            done = dbm->setUserRole(QStringLiteral("amina"), QStringLiteral("Principal"), &error);
        } else if (change == QLatin1String("role and back")) {
            ActingUserScope acting(head);
            done = dbm->setUserRole(QStringLiteral("amina"), QStringLiteral("Teacher"), &error) &&
                   dbm->setUserRole(QStringLiteral("amina"), QStringLiteral("Bursar"), &error);
        } else if (change == QLatin1String("disabled and back")) {
            ActingUserScope acting(head);
            done = dbm->setUserActive(QStringLiteral("amina"), false, &error) &&
                   dbm->setUserActive(QStringLiteral("amina"), true, &error);
        } else if (change == QLatin1String("other")) {
            ActingUserScope acting(head);
            done = dbm->setUserPassword(QStringLiteral("tom"), QStringLiteral("Kilima-2026!"), &error);
        }
        QVERIFY2(done, qPrintable(error));
        QCOMPARE(rawExchange(m_port, {getRequest("/api/finance-ops", token)}).statusLine(),
                 ends ? QByteArray("HTTP/1.1 401 Unauthorized") : QByteArray("HTTP/1.1 200 OK"));
    }

    // The default staff password gets no session: it reads as any wrong password. A password a
    // head set gets none either until its owner has chosen their own at the desk; that refusal
    // is no failed attempt, so it never locks the phone's address out.
    void noSessionWithoutAPasswordOfOnesOwn() {
        auto *dbm = DatabaseManager::instance();
        addAccount(QStringLiteral("head"), QStringLiteral("Principal"));
        StaffRecord cook;
        cook.full_name = QStringLiteral("Joseph Mutua");
        cook.network_username = QStringLiteral("jmutua");
        QVERIFY(makeLoginAsHead(cook, dbm->defaultStaffPassword().value()));
        addAccount(QStringLiteral("amina"), QStringLiteral("Bursar"), QStringLiteral("pass-amina"));
        auto [status, reply] = postWithNetworkClient(
            loginBody({{"username", "jmutua"}, {"password", dbm->defaultStaffPassword().value().toUtf8()}}));
        QCOMPARE(status, 401);
        QCOMPARE(reply, lanFailure(QStringLiteral("Invalid username or password.")));
        QCOMPARE(auditCount(QStringLiteral("AUTH_FAILED")), 1);

        UserRecord head;
        head.id = 1;
        head.username = QStringLiteral("head");
        head.role = QStringLiteral("Principal");
        {
            ActingUserScope acting(head);
            QString error;
            QVERIFY2(dbm->setUserPassword(QStringLiteral("jmutua"), QStringLiteral("Mwanzo#2026"), &error),
                     qPrintable(error));
        }
        const QByteArray typed = loginBody({{"username", "jmutua"}, {"password", "Mwanzo#2026"}});
        const int audits = auditCount();
        for (int attempt = 0; attempt < 6; ++attempt) {
            std::tie(status, reply) = postWithNetworkClient(typed);
            QCOMPARE(status, 403);
            QCOMPARE(reply,
                     lanFailure(QStringLiteral("Choose your own password at the school's computer first.")));
        }
        QCOMPARE(auditCount(), audits);
        std::tie(status, reply) =
            postWithNetworkClient(loginBody({{"username", "amina"}, {"password", "pass-amina"}}));
        QCOMPARE(status, 200);
    }

    // A7: a disabled account tells so only to its right password; a wrong one reads, and counts,
    // as any wrong password does.
    void disabledAccountTellsOnlyTheRightPassword() {
        addAccount(QStringLiteral("amina"), QStringLiteral("Bursar"), QStringLiteral("pass-amina"));
        QVERIFY(
            exec(m_database->db(), QStringLiteral("UPDATE users SET active = 0 WHERE username = 'amina'")));
        auto [status, reply] =
            postWithNetworkClient(loginBody({{"username", "amina"}, {"password", "nope"}}));
        QCOMPARE(status, 401);
        QCOMPARE(reply, lanFailure(QStringLiteral("Invalid username or password.")));
        std::tie(status, reply) =
            postWithNetworkClient(loginBody({{"username", "ghost"}, {"password", "nope"}}));
        QCOMPARE(reply, lanFailure(QStringLiteral("Invalid username or password.")));
        std::tie(status, reply) =
            postWithNetworkClient(loginBody({{"username", "amina"}, {"password", "pass-amina"}}));
        QCOMPARE(status, 401);
        QCOMPARE(reply, lanFailure(QStringLiteral("This user account has been disabled.")));
    }

    // A7: "Lift Lock" lifts an account's portal lock with its desk lock, and the accounts list
    // shows either as the account's lock. Its owner then gets in from any phone, the very phone
    // the wrong passwords came from included.
    void liftingTheLockLiftsThePortalLock_data() {
        QTest::addColumn<bool>("samePhone");
        QTest::newRow("guessed from several phones, then another") << false;
        QTest::newRow("mistyped on one phone, then that phone") << true;
    }

    void liftingTheLockLiftsThePortalLock() {
        QFETCH(bool, samePhone);
        addAccount(QStringLiteral("head"), QStringLiteral("Principal"), QStringLiteral("pass-head"));
        addAccount(QStringLiteral("amina"), QStringLiteral("Bursar"), QStringLiteral("pass-amina"));
        const auto attempt = [this, samePhone](const QByteArray &password, int address) {
            return rawExchange(
                m_port,
                {postRequest("/api/login", loginBody({{"username", "amina"}, {"password", password}}))}, 0,
                QStringLiteral("127.0.0.%1").arg(samePhone ? 95 : address));
        };
        for (int i = 0; i < 5; ++i)
            QCOMPARE(attempt("guess", 90 + i).statusLine(), QByteArray("HTTP/1.1 401 Unauthorized"));
        QCOMPARE(attempt("pass-amina", 100).statusLine(), QByteArray("HTTP/1.1 401 Unauthorized"));

        auto *dbm = DatabaseManager::instance();
        UserRecord head;
        head.id = 1;
        head.username = QStringLiteral("head");
        head.role = QStringLiteral("Principal");
        dbm->setCurrentUser(head);
        const auto lockOf = [dbm](const QString &username) {
            const Fetched<QList<AccountRecord>> accounts = dbm->fetchUserAccounts();
            for (const AccountRecord &account : accounts.ok() ? accounts.value() : QList<AccountRecord>())
                if (account.username == username)
                    return account.locked ? QStringLiteral("locked") : QString();
            return QString(QStringLiteral("unread: ") + accounts.why());
        };
        QCOMPARE(lockOf(QStringLiteral("amina")), QStringLiteral("locked"));
        QCOMPARE(lockOf(QStringLiteral("head")), QString());
        QString error;
        QVERIFY2(dbm->unlockUser(QStringLiteral("amina"), &error), qPrintable(error));
        QCOMPARE(lockOf(QStringLiteral("amina")), QString());
        QCOMPARE(attempt("pass-amina", 101).statusLine(), QByteArray("HTTP/1.1 200 OK"));
    }

    // A7: one's own success clears one's own count, never the phone's failures against other
    // accounts or learners: a colleague guessing other passwords, or a parent other learners'
    // guardian numbers, and signing in as themselves between guesses, is stopped at the fifth
    // guess all the same, whether or not they mistype their own first. Their own mistypes go
    // with their success.
    void ownSuccessKeepsTheCountAgainstOthers_data() {
        QTest::addColumn<bool>("parent");
        QTest::addColumn<bool>("mistypes"); // one own mistype before each own sign-in
        QTest::newRow("staff passwords") << false << false;
        QTest::newRow("guardian numbers") << true << false;
        QTest::newRow("staff passwords, own mistyped first") << false << true;
        QTest::newRow("guardian numbers, own mistyped first") << true << true;
    }

    void ownSuccessKeepsTheCountAgainstOthers() {
        QFETCH(bool, parent);
        QFETCH(bool, mistypes);
        addAccount(QStringLiteral("amina"), QStringLiteral("Bursar"), QStringLiteral("pass-amina"));
        addLearner(QStringLiteral("ADM-600"), QStringLiteral("Grade 4"), QString(),
                   QStringLiteral("0712000600"));
        for (int i = 0; i < 8; ++i) {
            addAccount(QStringLiteral("colleague%1").arg(i), QStringLiteral("Teacher"),
                       QStringLiteral("secret"));
            addLearner(QStringLiteral("ADM-7%1").arg(i), QStringLiteral("Grade 4"), QString(),
                       QStringLiteral("07130007%1").arg(i));
        }
        const QString phone = QStringLiteral("127.0.0.120");
        const auto send = [&](const QByteArray &body, const QString &from) {
            return rawExchange(m_port, {postRequest("/api/login", body)}, 0, from).statusLine();
        };
        const auto own = [&](bool right) {
            return parent
                       ? loginBody({{"mode", "parent"},
                                    {"admission_no", "ADM-600"},
                                    {"guardian_phone", right ? "0712000600" : "0700999999"}})
                       : loginBody({{"username", "amina"}, {"password", right ? "pass-amina" : "mistyped"}});
        };
        const auto guess = [&](int i) {
            const QByteArray n = QByteArray::number(i);
            return parent ? loginBody({{"mode", "parent"},
                                       {"admission_no", "ADM-7" + n},
                                       {"guardian_phone", "0700999999"}})
                          : loginBody({{"username", "colleague" + n}, {"password", "guess"}});
        };
        const QByteArray ok("HTTP/1.1 200 OK"), refused("HTTP/1.1 401 Unauthorized");
        // Four of one's own mistypes, then the right answer: those four are forgiven.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(send(own(false), phone), refused);
        QCOMPARE(send(own(true), phone), ok);
        // Guesses against others, with one's own sign-in every fourth try.
        for (int round = 0; round < 2; ++round) {
            for (int i = 0; i < 3 && round * 3 + i < 5; ++i)
                QCOMPARE(send(guess(round * 3 + i), phone), refused);
            if (round > 0) continue;
            if (mistypes) QCOMPARE(send(own(false), phone), refused);
            QCOMPARE(send(own(true), phone), ok);
        }
        // The fifth guess against others refused the phone, one's own right answer included,
        // while the same answer from another phone gets in.
        QCOMPARE(send(own(true), phone), refused);
        QCOMPARE(send(own(true), QStringLiteral("127.0.0.121")), ok);
    }

    // A head still on the default staff password (a school registered before registration refused
    // it) gets no session on the portal, as a password someone else set gets none: it must choose
    // its own at the desk. Its stored password is never emptied, and nothing is counted.
    void headOnTheDefaultPasswordGetsNoSession() {
        auto *dbm = DatabaseManager::instance();
        addAccount(QStringLiteral("head"), QStringLiteral("Principal"), dbm->defaultStaffPassword().value());
        const QString stored =
            scalar(m_database->db(), QStringLiteral("SELECT password_hash FROM users")).toString();
        const QByteArray typed =
            loginBody({{"username", "head"}, {"password", dbm->defaultStaffPassword().value().toUtf8()}});
        for (int attempt = 0; attempt < 6; ++attempt) {
            const auto [status, reply] = postWithNetworkClient(typed);
            QCOMPARE(status, 403);
            QCOMPARE(reply,
                     lanFailure(QStringLiteral("Choose your own password at the school's computer first.")));
        }
        QCOMPARE(scalar(m_database->db(), QStringLiteral("SELECT password_hash FROM users")).toString(),
                 stored);
        QCOMPARE(auditCount(QStringLiteral("AUTH_FAILED")), 0);
        QCOMPARE(auditCount(QStringLiteral("USER_LOGIN")), 0);
    }

    // A8: a session ended by a change made in another program on the same school file stays
    // ended when that program sets the value back: the count of changes is the file's.
    void changesFromAnotherProgramEndSessions_data() {
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<bool>("parent");
        QTest::newRow("role set and set back")
            << QStringList{QStringLiteral("UPDATE users SET role = 'Teacher' WHERE username = 'amina'"),
                           QStringLiteral("UPDATE users SET role = 'Bursar' WHERE username = 'amina'")}
            << false;
        QTest::newRow("disabled and enabled again")
            << QStringList{QStringLiteral("UPDATE users SET active = 0 WHERE username = 'amina'"),
                           QStringLiteral("UPDATE users SET active = 1 WHERE username = 'amina'")}
            << false;
        QTest::newRow("guardian phone set and set back")
            << QStringList{QStringLiteral("UPDATE students SET guardian_phone = '0733111222'"),
                           QStringLiteral("UPDATE students SET guardian_phone = '0712345678'")}
            << true;
    }

    void changesFromAnotherProgramEndSessions() {
        QFETCH(QStringList, changes);
        QFETCH(bool, parent);
        addAccount(QStringLiteral("amina"), QStringLiteral("Bursar"), QStringLiteral("pass-amina"));
        addLearner(QStringLiteral("ADM-100"), QStringLiteral("Grade 4"), QStringLiteral("East"),
                   QStringLiteral("0712345678"));
        const auto [status, reply] = postWithNetworkClient(
            parent ? loginBody(
                         {{"mode", "parent"}, {"admission_no", "ADM-100"}, {"guardian_phone", "0712345678"}})
                   : loginBody({{"username", "amina"}, {"password", "pass-amina"}}));
        QCOMPARE(status, 200);
        const QString token = tokenIn(reply);
        QCOMPARE(statusWith(token), QByteArray("HTTP/1.1 200 OK"));
        {
            // Another program's own connection to the file, with nothing of this one's memory.
            QSqlDatabase other =
                QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other_desk"));
            other.setDatabaseName(m_database->path());
            QVERIFY(other.open());
            for (const QString &change : std::as_const(changes))
                QVERIFY2(QSqlQuery(other).exec(change), qPrintable(change));
            other.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("other_desk"));
        QCOMPARE(statusWith(token), QByteArray("HTTP/1.1 401 Unauthorized"));
    }

    // A8: a phone's write commits only while its session still holds as the file has it then. A
    // bursar's deposit sent while another desk holds the write lock changing her account passed
    // the check before its route; the change commits while the route runs, so nothing is stored
    // and the phone is told to sign in again.
    void writeSentWhileTheAccountChangesIsNotStored_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("role changed")
            << QStringLiteral("UPDATE users SET role = 'Teacher' WHERE username = 'amina'");
        QTest::newRow("switched off")
            << QStringLiteral("UPDATE users SET active = 0 WHERE username = 'amina'");
    }

    void writeSentWhileTheAccountChangesIsNotStored() {
        QFETCH(QString, change);
        addAccount(QStringLiteral("amina"), QStringLiteral("Bursar"), QStringLiteral("pass-amina"));
        const int learner = addLearner(QStringLiteral("ADM-100"), QStringLiteral("Grade 4"),
                                       QStringLiteral("East"), QStringLiteral("0712345678"));
        QVERIFY(learner > 0);
        const auto [status, reply] =
            postWithNetworkClient(loginBody({{"username", "amina"}, {"password", "pass-amina"}}));
        QCOMPARE(status, 200);
        const QString token = tokenIn(reply);
        g_walletRoute = lanRouteWork("/api/pocket-money/tx", "POST");
        QVERIFY(g_walletRoute);
        g_walletRouteBegun = false;
        QVERIFY(setLanRouteHandler("/api/pocket-money/tx", "POST", walletRouteTellingItBegan));
        const auto restore =
            qScopeGuard([] { setLanRouteHandler("/api/pocket-money/tx", "POST", g_walletRoute); });

        OtherConnection otherDesk(m_database->path());
        QVERIFY(otherDesk.ok());
        QVERIFY(otherDesk.exec(QStringLiteral("BEGIN IMMEDIATE")));
        QVERIFY(otherDesk.exec(change));
        const RawClient phone(m_port, QStringLiteral("127.0.0.1"),
                              postRequest("/api/pocket-money/tx",
                                          QByteArray(R"({"student_id":)") + QByteArray::number(learner) +
                                              R"(,"tx_type":"DEPOSIT","amount":500})",
                                          token));
        QVERIFY(phone.valid());
        QVERIFY2(QTest::qWaitFor([] { return g_walletRouteBegun.load(); }, 60000), "the route never began");
        QVERIFY(otherDesk.exec(QStringLiteral("COMMIT")));
        QVERIFY2(QTest::qWaitFor([&phone] { return phone.heardFrom(); }, 60000), "no answer");
        const QByteArray answer = phone.readToEnd();
        QVERIFY2(answer.startsWith("HTTP/1.1 401"), answer.constData());
        QCOMPARE(scalar(m_database->db(), QStringLiteral("SELECT COUNT(*) FROM pocket_money_ledger")).toInt(),
                 0);
    }

    // A8: a head replaces the Staff Access Code, which ends every session opened with the old one;
    // nobody else can.
    void newAccessCodeEndsTheOldCodesSessions() {
        addAccount(QStringLiteral("head"), QStringLiteral("Principal"));
        addAccount(QStringLiteral("tom"), QStringLiteral("Teacher"));
        const QString oldCode = m_server->pairingToken().value();
        auto [status, reply] = postWithNetworkClient(loginBody({{"pairing_token", oldCode.toUtf8()}}));
        QCOMPARE(status, 200);
        const QString paired = tokenIn(reply);
        const QString issued =
            m_server->issueSessionToken(QStringLiteral("lan_paired_admin"), QStringLiteral("Principal"));
        for (const QString &token : {paired, issued})
            QCOMPARE(statusWith(token), QByteArray("HTTP/1.1 200 OK"));

        UserRecord teacher;
        teacher.id = 2;
        teacher.username = QStringLiteral("tom");
        teacher.role = QStringLiteral("Teacher");
        QString error;
        {
            ActingUserScope acting(teacher);
            QVERIFY(!m_server->replacePairingToken(&error));
        }
        QCOMPARE(error, AccessPolicy::accountsRefusal(QStringLiteral("Teacher")));
        QCOMPARE(m_server->pairingToken().value(), oldCode);
        QCOMPARE(statusWith(paired), QByteArray("HTTP/1.1 200 OK"));

        UserRecord head;
        head.id = 1;
        head.username = QStringLiteral("head");
        head.role = QStringLiteral("Principal");
        {
            ActingUserScope acting(head);
            QVERIFY2(m_server->replacePairingToken(&error), qPrintable(error));
        }
        const QString newCode = m_server->pairingToken().value();
        QCOMPARE(newCode.size(), 16);
        QVERIFY(newCode != oldCode);
        QCOMPARE(auditCount(QStringLiteral("STAFF_ACCESS_CODE_REPLACED")), 1);
        for (const QString &token : {paired, issued})
            QCOMPARE(statusWith(token), QByteArray("HTTP/1.1 401 Unauthorized"));
        std::tie(status, reply) = postWithNetworkClient(loginBody({{"pairing_token", oldCode.toUtf8()}}));
        QCOMPARE(status, 401);
        std::tie(status, reply) = postWithNetworkClient(loginBody({{"pairing_token", newCode.toUtf8()}}));
        QCOMPARE(status, 200);
        QCOMPARE(statusWith(tokenIn(reply)), QByteArray("HTTP/1.1 200 OK"));
    }

    // A8: a parent's session ends when the learner's guardian phone changes, as a staff session
    // ends with its password; other edits of the learner leave it.
    void parentSessionEndsWithTheGuardianPhone_data() {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("ends");
        QTest::newRow("nothing changed") << "" << false;
        QTest::newRow("another stream") << "stream = 'West'" << false;
        QTest::newRow("another guardian phone") << "guardian_phone = '0733111222'" << true;
        QTest::newRow("a phone with the same last six digits") << "guardian_phone = '0799345678'" << true;
    }

    void parentSessionEndsWithTheGuardianPhone() {
        QFETCH(QString, change);
        QFETCH(bool, ends);
        const int id = addLearner(QStringLiteral("ADM-100"), QStringLiteral("Grade 4"),
                                  QStringLiteral("East"), QStringLiteral("0712345678"));
        const auto [status, reply] = postWithNetworkClient(
            loginBody({{"mode", "parent"}, {"admission_no", "ADM-100"}, {"guardian_phone", "0712345678"}}));
        QCOMPARE(status, 200);
        const QString token = tokenIn(reply);
        QCOMPARE(statusWith(token), QByteArray("HTTP/1.1 200 OK"));
        if (!change.isEmpty())
            QVERIFY(exec(m_database->db(),
                         QStringLiteral("UPDATE students SET %1 WHERE id = %2").arg(change).arg(id)));
        QCOMPARE(statusWith(token),
                 ends ? QByteArray("HTTP/1.1 401 Unauthorized") : QByteArray("HTTP/1.1 200 OK"));
    }

    // A8: while a consultant sandbox is open, routes that change data are refused; reading is not.
    void sandboxRefusesChanges() {
        addAccount(QStringLiteral("amina"), QStringLiteral("Principal"));
        const QString token =
            m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Principal"));
        DatabaseManager::instance()->setSandboxState(
            m_database->folder() + QStringLiteral("/primary.sqlite3"), QStringLiteral("Client School"));
        const RawReply write = rawExchange(m_port, {postRequest("/api/record-assessment", "{}", token)});
        const RawReply read = rawExchange(m_port, {getRequest("/api/students", token)});
        DatabaseManager::instance()->setSandboxState(QString(), QString());
        QCOMPARE(write.statusLine(), QByteArray("HTTP/1.1 403 Forbidden"));
        QCOMPARE(write.json().value(QLatin1String("ok")), QJsonValue(false));
        QVERIFY(!member(write.json(), "message").isEmpty());
        QCOMPARE(g_routeRuns, 0);
        QCOMPARE(read.statusLine(), QByteArray("HTTP/1.1 200 OK"));
    }

    void swappingTheSchoolFileEndsSessions() {
        const QString token =
            m_server->issueSessionToken(QStringLiteral("lan_paired_admin"), QStringLiteral("Principal"));
        QVERIFY(m_server->verifySessionToken(token));
        m_database.reset();
        m_database = std::make_unique<ScratchDatabase>();
        QVERIFY(!m_server->verifySessionToken(token));
        QVERIFY(addFixtureAccount(DatabaseManager::instance()->database()));
        signInHead();
        const auto signOut = qScopeGuard([] { DatabaseManager::instance()->setCurrentUser(UserRecord()); });

        // A restore puts another school in place at the same path: its sessions end too.
        const QString backup = m_database->folder() + QStringLiteral("/school.qlabak");
        QString error;
        QVERIFY2(
            DatabaseManager::instance()->createEncryptedBackup(backup, QStringLiteral("pass phrase"), &error),
            qPrintable(error));
        const QString before =
            m_server->issueSessionToken(QStringLiteral("lan_paired_admin"), QStringLiteral("Principal"));
        QVERIFY(m_server->verifySessionToken(before));
        QVERIFY2(DatabaseManager::instance()->restoreEncryptedBackup(backup, QStringLiteral("pass phrase"),
                                                                     &error),
                 qPrintable(error));
        QCOMPARE(DatabaseManager::instance()->databasePath(), m_database->path());
        QVERIFY(!m_server->verifySessionToken(before));
    }

    // Phones that signed in and polled leave the workers' connections open on the school file: a
    // restore has them closed while it needs the file alone (the phones told meanwhile that the
    // school is being restored), restores, and the phones' sessions end with the old file.
    void restoreAfterPhonesPolled() {
        QVERIFY(addFixtureAccount(DatabaseManager::instance()->database()));
        addAccount(QStringLiteral("amina"), QStringLiteral("Principal"));
        signInHead();
        const auto signOut = qScopeGuard([] { DatabaseManager::instance()->setCurrentUser(UserRecord()); });
        const QString backup = m_database->folder() + QStringLiteral("/school.qlabak");
        QString error;
        QVERIFY2(
            DatabaseManager::instance()->createEncryptedBackup(backup, QStringLiteral("pass phrase"), &error),
            qPrintable(error));
        QStringList tokens;
        for (int phone = 0; phone < 2 * SchoolLanServer::workerThreads(); ++phone) {
            tokens << m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Principal"));
            QCOMPARE(statusWith(tokens.last()), QByteArray("HTTP/1.1 200 OK"));
        }
        QVERIFY(threadConnectionsOpen() > 0);
        QByteArray meanwhile;
        setBackupStepHook([&](const char *step) {
            if (qstrcmp(step, "journal-left") == 0) meanwhile = statusWith(tokens.first());
        });
        const auto unhook = qScopeGuard([] { setBackupStepHook({}); });
        QVERIFY2(DatabaseManager::instance()->restoreEncryptedBackup(backup, QStringLiteral("pass phrase"),
                                                                     &error),
                 qPrintable(error));
        QCOMPARE(meanwhile, QByteArray("HTTP/1.1 503 Service Unavailable"));
        for (const QString &token : std::as_const(tokens))
            QCOMPARE(statusWith(token), QByteArray("HTTP/1.1 401 Unauthorized"));
    }
};

QTEST_MAIN(LanSessionsTest)
#include "tst_lan_sessions.moc"
