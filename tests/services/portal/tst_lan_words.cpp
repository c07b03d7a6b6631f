// What a phone's words mean: a movement's type, a mode and a status are one of their route's own
// words in any case and with blanks round them, or refused naming the words with nothing stored;
// a reference with a blank, a no-break space or a look-alike letter inside is the one already
// posted, or refused; a club typed with a doubled blank is the club already there; a phone
// clocks in its own account's member of staff only.

#include "core/database/DatabaseManager.h"
#include "core/store/StoreRecords.h"
#include "core/util/Clock.h"
#include "core/welfare/WelfareRecords.h"
#include "services/portal/LanExchange.h"
#include "services/portal/PortalRouteSchool.h"
#include "services/portal/SchoolLanServer.h"
#include "support/PortalClient.h"
#include "support/PortalFixtures.h"
#include "support/TestDatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// A weekday morning, in the test's pinned local time zone.
const QDateTime kMorning(QDate(2026, 3, 2), QTime(7, 30));

// Qt keeps an object's members sorted by key, so the order in which a test lists them does not
// reach the wire, and the compact form puts no blanks or line breaks between them.
QByteArray compact(const QJsonObject &body) {
    return QJsonDocument(body).toJson(QJsonDocument::Compact);
}

} // namespace

// One listening server lasts the whole run, while the school's file is opened and closed around
// each data row, so a row cannot lean on records left by another. The tests that go through the
// portal send with m_client and then check the school's own records, so a reply that says yes
// without storing, or no after storing, fails.
class LanWordsTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this once, ahead of the first init; if it fails, no test function is run.
    void initTestCase() { QVERIFY(m_school.listen()); }

    // Called before each data row, not once per function, so the learners and accounts below are
    // made afresh for each and the ids held in the members belong to the file now open.
    void init() {
        QVERIFY(m_school.open(kMorning));
        m_learner = addPortalLearner(m_school.db(), u"ADM-001"_s, u"Grade 5"_s, u"East"_s, u"0711000001"_s);
        m_other = addPortalLearner(m_school.db(), u"ADM-002"_s, u"Grade 5"_s, u"East"_s, u"0711000002"_s);
        // An id of 0 or less counts as a failed insert. Stopping here keeps a row from posting for
        // a learner who does not exist and passing on the wrong refusal.
        QVERIFY(m_learner > 0 && m_other > 0);
        // An empty string back from addPortalAccount is success, and any text would show in the
        // failure. The accounts of ned and tina are alike here; what sets them apart, a class of
        // one's own, comes with the staff rows that staffClockIns adds.
        for (const auto &[user, role] :
             {std::pair{"pat", "Principal"}, std::pair{"bea", "Bursar"}, std::pair{"sam", "Head Storekeeper"},
              std::pair{"ned", "Teacher"}, std::pair{"tina", "Teacher"}})
            QCOMPARE(addPortalAccount(m_school.db(), QString::fromLatin1(user), QString::fromLatin1(role)),
                     QString());
    }

    void cleanup() { m_school.close(); }

    // By now cleanup has closed the school after the last row, so close has to accept a school
    // that is already closed.
    void cleanupTestCase() { m_school.close(); }

    // --- words

    // A word member of a route's body: the route's own word in any case and with blanks round it
    // is stored in its own spelling; any other, or none, is refused naming the words and nothing
    // is stored. The learner has 500.00 in the wallet and the store 8 Kg of rice when each is sent.
    void routeWords_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QByteArray>("body"); // %A the learner, %I the store item
        QTest::addColumn<QString>("member");
        // A JSON value rather than a text, so that a row can send a number, as "wallet, a number"
        // does with 1, and can tell a member left out from one sent empty.
        QTest::addColumn<QJsonValue>("word"); // undefined: not sent
        QTest::addColumn<QString>("readBack");
        QTest::addColumn<QString>("outcome"); // readBack's rows joined by ",", else the refusal
        const QString wallet = u"/api/pocket-money/tx"_s;
        const QByteArray walletBody = R"({"student_id":%A,"amount":50})";
        // Type and amount are glued into one column, so each ledger row reads as one text such as
        // "WITHDRAWAL|50.0". The order by id puts the deposit of 500 made by routeWords itself
        // ahead of the movement under test.
        const QString walletRows = u"SELECT tx_type || '|' || amount FROM pocket_money_ledger ORDER BY id"_s;
        const QString walletWords = u"tx_type must be DEPOSIT or WITHDRAWAL"_s;
        const auto walletRow = [&](const char *name, const QJsonValue &word, const QString &outcome) {
            QTest::newRow(name) << wallet << u"bea"_s << walletBody << u"tx_type"_s << word << walletRows
                                << outcome;
        };
        // A shortened form of the route's word is no match: the whole word has to be there. The
        // refusal quotes what was sent in the sender's own case.
        walletRow("wallet Withdraw", u"Withdraw"_s, walletWords + u", not \"Withdraw\"."_s);
        walletRow("wallet WITHDRAW", u"WITHDRAW"_s, walletWords + u", not \"WITHDRAW\"."_s);
        walletRow("wallet debit", u"debit"_s, walletWords + u", not \"debit\"."_s);
        walletRow("wallet Gift", u"Gift"_s, walletWords + u", not \"Gift\"."_s);
        // This row and the next two share the shorter sentence, with no "not ..." at its end: a
        // member left out, one of blanks and one that is no text all count as no word given.
        walletRow("wallet, not sent", QJsonValue(QJsonValue::Undefined), walletWords + u"."_s);
        walletRow("wallet, blanks", u"  "_s, walletWords + u"."_s);
        walletRow("wallet, a number", 1, walletWords + u"."_s);
        walletRow("wallet, blanks round the word", u" WITHDRAWAL "_s, u"DEPOSIT|500.0,WITHDRAWAL|50.0"_s);
        walletRow("wallet, any case", u"wItHdRaWaL"_s, u"DEPOSIT|500.0,WITHDRAWAL|50.0"_s);
        walletRow("wallet Deposit", u"Deposit"_s, u"DEPOSIT|500.0,DEPOSIT|50.0"_s);

        const QByteArray stockBody = R"({"item_id":%I,"quantity":5})";
        // The join reads the movement's type beside the stock it left, so one text shows both.
        // Nothing orders the rows because a row of this test makes one movement at most.
        const QString stockRows =
            u"SELECT t.tx_type || '|' || i.quantity_in_stock FROM inventory_transactions t "
            "JOIN inventory_items i ON i.id = t.item_id"_s;
        const QString stockWords = u"tx_type must be IN_RESTOCK, OUT_ISSUED or DAMAGE_WRITE_OFF"_s;
        const auto stockRow = [&](const char *name, const QJsonValue &word, const QString &outcome) {
            QTest::newRow(name) << u"/api/store/tx"_s << u"sam"_s << stockBody << u"tx_type"_s << word
                                << stockRows << outcome;
        };
        stockRow("stock RESTOCK", u"RESTOCK"_s, stockWords + u", not \"RESTOCK\"."_s);
        stockRow("stock ISSUE", u"ISSUE"_s, stockWords + u", not \"ISSUE\"."_s);
        stockRow("stock, not sent", QJsonValue(QJsonValue::Undefined), stockWords + u"."_s);
        // From 8 Kg and a quantity of 5, a restock ends at 8 + 5 = 13, while an issue and a
        // write-off both end at 8 - 5 = 3. The stock therefore shows which way the word was
        // understood.
        stockRow("stock in_restock", u"in_restock"_s, u"IN_RESTOCK|13"_s);
        stockRow("stock, blanks round", u" In_Restock "_s, u"IN_RESTOCK|13"_s);
        stockRow("stock out_issued", u"out_issued"_s, u"OUT_ISSUED|3"_s);
        stockRow("stock write-off", u"Damage_Write_Off"_s, u"DAMAGE_WRITE_OFF|3"_s);

        const QByteArray grantBody = R"({"student_id":%A,"amount":300})";
        const QString grantRows = u"SELECT tx_type FROM fee_transactions ORDER BY id"_s;
        const QString modes = u"mode must be bursary, credit or waiver"_s;
        const auto grantRow = [&](const char *name, const QJsonValue &word, const QString &outcome) {
            QTest::newRow(name) << u"/api/record-bursary-or-credit"_s << u"bea"_s << grantBody << u"mode"_s
                                << word << grantRows << outcome;
        };
        grantRow("grant, no mode", QJsonValue(QJsonValue::Undefined), modes + u"."_s);
        grantRow("grant, empty mode", u""_s, modes + u"."_s);
        grantRow("grant refund", u"refund"_s, modes + u", not \"refund\"."_s);
        // A mode is not stored as such: it decides the ledger type, PAYMENT for a bursary and
        // CREDIT_NOTE for a credit, and that is what the read-back finds.
        grantRow("grant BURSARY", u" BURSARY "_s, u"PAYMENT"_s);
        grantRow("grant Credit", u"Credit"_s, u"CREDIT_NOTE"_s);
    }

    void routeWords() {
        QFETCH(QString, path);
        QFETCH(QString, user);
        QFETCH(QByteArray, body);
        QFETCH(QString, member);
        QFETCH(QJsonValue, word);
        QFETCH(QString, readBack);
        QFETCH(QString, outcome);
        // Gives the withdrawals something to draw on. It goes in for the stock and grant rows too,
        // and sits in the wallet before the snapshot is taken, so it is no part of what a refusal
        // is checked against.
        QCOMPARE(postWallet(500, u"DEPOSIT"_s).status, 200);
        QVERIFY(exec(m_school.db(),
                     u"INSERT INTO inventory_items (item_code, item_name, category, unit, quantity_in_stock) "
                     "VALUES ('STK-0001', 'Rice', 'Grains', 'Kg', 8)"_s));
        body.replace("%A", QByteArray::number(m_learner))
            .replace("%I", rows(u"SELECT id FROM inventory_items"_s).value(0).toUtf8());
        // The body is parsed and the word inserted as a JSON value, so a number stays a number and
        // a text is quoted by the serialiser. Swapping text as done for the ids would lose that
        // difference.
        QJsonObject sent = QJsonDocument::fromJson(body).object();
        if (!word.isUndefined()) sent.insert(member, word);
        const QString before = m_school.schoolRecords();
        const PortalReply got = m_client.send("POST", path, token(user, m_roles.value(user)), compact(sent));
        // A blank in the outcome is what marks it as a refusal: "DEPOSIT|500.0,WITHDRAWAL|50.0"
        // has none, the sentences do. A new row whose stored values hold a blank would be taken
        // for a refusal and fail on its status.
        if (!outcome.contains(u' ')) {
            QCOMPARE(got.status, 200);
            QCOMPARE(rows(readBack).join(u','), outcome);
            return;
        }
        QCOMPARE(got.status, 400);
        QCOMPARE(got.body, lanFailure(outcome));
        // Compares the school's records before and after rather than the one table in readBack, so
        // a trace left elsewhere by a refused request fails the row as well.
        QCOMPARE(m_school.schoolRecords(), before);
    }

    // The desk's writer holds the same words: a type that is none of them takes nothing out.
    void stockWriterRefusesOtherWords() {
        // The same rice as in routeWords, but the movement goes straight to DatabaseManager, past
        // the route's own check. The refusal differs accordingly: it speaks of "The movement type"
        // where the route names the member tx_type.
        QVERIFY(exec(m_school.db(),
                     u"INSERT INTO inventory_items (item_code, item_name, category, unit, quantity_in_stock) "
                     "VALUES ('STK-0001', 'Rice', 'Grains', 'Kg', 8)"_s));
        InventoryTransactionRecord movement;
        movement.item_id = rows(u"SELECT id FROM inventory_items"_s).value(0).toInt();
        movement.tx_type = u"RESTOCK"_s;
        movement.quantity = 5;
        QString error;
        QVERIFY(!DatabaseManager::instance()->recordStockMovement(movement, &error));
        QCOMPARE(error,
                 u"The movement type must be IN_RESTOCK, OUT_ISSUED or DAMAGE_WRITE_OFF, not \"RESTOCK\"."_s);
        // Stock and movement log are checked apart, since a writer could take from one and fail
        // before the other.
        QCOMPARE(rows(u"SELECT quantity_in_stock FROM inventory_items"_s), QStringList(u"8"_s));
        QCOMPARE(rows(u"SELECT COUNT(*) FROM inventory_transactions"_s), QStringList(u"0"_s));
    }

    void attendanceStatuses_data() {
        QTest::addColumn<QStringList>("statuses"); // one record a status, learner then other
        QTest::addColumn<QString>("outcome");      // the stored marks, else the refusal
        QTest::newRow("lower case") << QStringList{u"present"_s} << u"Present"_s;
        // Two statuses make two records, one for each learner, so the marks are expected in that
        // same order. The read-back sorts by student_id, which works because init adds m_learner
        // before m_other.
        QTest::newRow("capitals and blanks") << QStringList{u" ABSENT "_s, u"late"_s} << u"Absent,Late"_s;
        QTest::newRow("unknown word")
            << QStringList{u"Here"_s} << u"status must be Present, Late, Absent or Excused, not \"Here\"."_s;
        // The good record comes first on purpose. The marks must still be empty afterwards, which
        // shows that a batch is refused whole and not stored up to the bad word.
        QTest::newRow("unknown beside a good one")
            << QStringList{u"Present"_s, u"sick"_s}
            << u"status must be Present, Late, Absent or Excused, not \"sick\"."_s;
        // The null string goes out as an empty text, so the member is present but holds no word,
        // and the sentence ends without quoting one.
        QTest::newRow("none") << QStringList{QString()}
                              << u"status must be Present, Late, Absent or Excused."_s;
    }

    void attendanceStatuses() {
        QFETCH(QStringList, statuses);
        QFETCH(QString, outcome);
        QJsonArray records;
        // One entry for each status a row may give; a row with three would read past the end of
        // this array.
        const int learners[] = {m_learner, m_other};
        for (int i = 0; i < statuses.size(); ++i)
            records.append(QJsonObject{{u"student_id"_s, learners[i]}, {u"status"_s, statuses.at(i)}});
        const PortalReply got =
            m_client.send("POST", u"/api/mark-attendance"_s, token(u"pat"_s, u"Principal"_s),
                          compact(QJsonObject{{u"records"_s, records}}));
        const QStringList marks = rows(u"SELECT status FROM attendance ORDER BY student_id"_s);
        if (outcome.contains(u' ')) {
            QCOMPARE(got.status, 400);
            QCOMPARE(got.body, lanFailure(outcome));
            QCOMPARE(marks, QStringList());
            return;
        }
        QCOMPARE(got.status, 200);
        QCOMPARE(marks.join(u','), outcome);
    }

    void punchModes_data() {
        // Holds the separator and the item's name as well, because punchModes appends it to the
        // address as it stands. An empty text therefore leaves the item out entirely.
        QTest::addColumn<QString>("mode");    // the query item as sent, or empty for none
        QTest::addColumn<QString>("outcome"); // the stored mode, else the refusal
        QTest::newRow("lower case") << u"&mode=fingerprint"_s << u"FINGERPRINT"_s;
        // Without a mode the punch is taken and stored as QR_BARCODE, unlike the wallet, stock and
        // grant routes above, which refuse a missing word.
        QTest::newRow("no mode") << QString() << u"QR_BARCODE"_s;
        QTest::newRow("unknown")
            << u"&mode=THUMB"_s
            << u"mode must be FINGERPRINT, RFID_CARD, FACE or QR_BARCODE, not \"THUMB\"."_s;
    }

    void punchModes() {
        QFETCH(QString, mode);
        QFETCH(QString, outcome);
        const PortalReply got = m_client.send("POST", u"/api/attendance-punch?code=ADM-001"_s + mode,
                                              token(u"pat"_s, u"Principal"_s));
        const QStringList stored = rows(u"SELECT verify_mode FROM biometric_punch_logs"_s);
        if (outcome.contains(u' ')) {
            QCOMPARE(got.status, 400);
            QCOMPARE(got.body, lanFailure(outcome));
            QCOMPARE(stored, QStringList());
            // A taken punch can leave both a log entry and an attendance mark, so a refusal has to
            // be checked against both tables.
            QCOMPARE(rows(u"SELECT COUNT(*) FROM attendance"_s), QStringList(u"0"_s));
            return;
        }
        QCOMPARE(got.status, 200);
        QCOMPARE(stored, QStringList(outcome));
    }

    // --- references

    // A reference posted once, then typed again another way: the second is the first, or refused.
    void referencesCompareWhole_data() {
        QTest::addColumn<bool>("wallet"); // else a bursary
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("refusal"); // the start of the second answer
        // The refusal is matched by its start, so the sentence can stop at the year and the rest
        // of the receipt number needs no spelling out here.
        const QString onLedger = u"The reference QK85189 is already on the ledger: receipt BRS-2026-"_s;
        // Five spellings that reduce to QK85189. U+FF31 and U+FF2B are the full-width forms of Q
        // and K, which Unicode's compatibility mapping turns into the plain letters; blanks, the
        // no-break space, hyphens and case drop out of the comparison too.
        const struct {
            const char *name;
            QString again;
        } bursaries[] = {{"as typed", u"QK85189"_s},
                         {"no-break space inside", u"QK\u00a085189"_s},
                         {"blank inside, other case", u" qk 85189 "_s},
                         {"hyphen inside", u"QK-851-89"_s},
                         {"full-width letters", u"\uff31\uff2b85189"_s}};
        for (const auto &bursary : bursaries)
            QTest::addRow("bursary, %s", bursary.name) << false << u"QK85189"_s << bursary.again << onLedger;
        // U+041A looks like a K but is a letter of its own, and no compatibility mapping makes it
        // Latin. It therefore gets a refusal that names the letter instead of being matched to the
        // first reference.
        QTest::newRow("bursary, Cyrillic letter")
            << false << u"QK85189"_s << u"Q\u041a85189"_s
            << u"The reference Q\u041a85189 holds the letter \"\u041a\" (U+041A)"_s;
        const QString onWallet = u"The reference QK40762ABC is already on this learner's wallet"_s;
        QTest::newRow("wallet, blank inside") << true << u"QK40762ABC"_s << u"QK 40762ABC"_s << onWallet;
        QTest::newRow("wallet, no-break space, lower case")
            << true << u"QK40762ABC"_s << u"qk\u00a040762abc"_s << onWallet;
        QTest::newRow("wallet, Cyrillic letter")
            << true << u"QK40762ABC"_s << u"QK40762\u0410BC"_s
            << u"The reference QK40762\u0410BC holds the letter \"\u0410\""_s;
    }

    void referencesCompareWhole() {
        QFETCH(bool, wallet);
        QFETCH(QString, first);
        QFETCH(QString, again);
        QFETCH(QString, refusal);
        // One sender for both ledgers, so the first post and the repeat differ in nothing but the
        // reference, and the refusal can have no other cause.
        const auto post = [&](const QString &reference) {
            if (wallet) return postWallet(500, u"DEPOSIT"_s, reference);
            return m_client.send("POST", u"/api/record-bursary-or-credit"_s, token(u"bea"_s, u"Bursar"_s),
                                 compact(QJsonObject{{u"mode"_s, u"bursary"_s},
                                                     {u"student_id"_s, m_learner},
                                                     {u"amount"_s, 2500},
                                                     {u"ref_code"_s, reference}}));
        };
        QCOMPARE(post(first).status, 200);
        // Taken after the first post, so the comparison at the end allows for that record and for
        // nothing from the second.
        const QString before = m_school.schoolRecords();
        const PortalReply got = post(again);
        QCOMPARE(got.status, 400);
        QVERIFY2(got.message().startsWith(refusal), qPrintable(got.message()));
        QCOMPARE(m_school.schoolRecords(), before);
    }

    // --- names

    void clubWithDoubledBlanksIsTheClubThere() {
        ClubRecord chess;
        chess.club_name = u"Chess Club"_s;
        QVERIFY(DatabaseManager::instance()->saveClub(chess));
        // The name is off in case and in its blanks at once. The reply gives the stored spelling,
        // and the learner is not quietly enrolled in the club that was found: the memberships stay
        // at none.
        const PortalReply got = m_client.send(
            "POST", u"/api/clubs/enroll"_s, token(u"pat"_s, u"Principal"_s),
            compact(QJsonObject{{u"new_club_name"_s, u"chess   club"_s}, {u"student_id"_s, m_learner}}));
        QCOMPARE(got.status, 400);
        QCOMPARE(got.message(), u"A club named Chess Club already exists."_s);
        QCOMPARE(rows(u"SELECT club_name FROM cocurricular_clubs"_s), QStringList(u"Chess Club"_s));
        QCOMPARE(rows(u"SELECT COUNT(*) FROM club_memberships"_s), QStringList(u"0"_s));
    }

    // --- staff clock-ins

    void staffClockIns_data() {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("clockedIn"); // the staff number clocked in, else empty: refused
        QTest::newRow("classless teacher, own number")
            << u"ned"_s << u"Teacher"_s << u"S-NED"_s << u"S-NED"_s;
        // The code sent is the TSC number but the log is expected to hold S-NED, so a member found
        // by either number is recorded under the staff number.
        QTest::newRow("classless teacher, own TSC number")
            << u"ned"_s << u"Teacher"_s << u"TSC-200"_s << u"S-NED"_s;
        QTest::newRow("classless teacher, colleague's number")
            << u"ned"_s << u"Teacher"_s << u"T-01"_s << QString();
        QTest::newRow("classless teacher, colleague's TSC number")
            << u"ned"_s << u"Teacher"_s << u"TSC-100"_s << QString();
        // Having a class of her own does not widen what tina may clock in: a colleague is refused
        // to her just as to ned.
        QTest::newRow("class teacher, colleague") << u"tina"_s << u"Teacher"_s << u"S-NED"_s << QString();
        QTest::newRow("principal, any member") << u"pat"_s << u"Principal"_s << u"T-01"_s << u"T-01"_s;
    }

    void staffClockIns() {
        QFETCH(QString, user);
        QFETCH(QString, role);
        QFETCH(QString, code);
        QFETCH(QString, clockedIn);
        // The staff rows belong to the accounts tina and ned by full name. The fourth value is the
        // class kept, so tina has Grade 5 (East) and ned none. The TSC numbers are set by SQL
        // afterwards.
        QCOMPARE(addPortalTeacher(u"T-01"_s, u"tina Full"_s, QString(), u"Grade 5 (East)"_s), QString());
        QCOMPARE(addPortalTeacher(u"S-NED"_s, u"ned Full"_s, QString(), QString()), QString());
        QVERIFY(exec(m_school.db(), u"UPDATE staff SET tsc_number = 'TSC-100' WHERE staff_no = 'T-01'"_s));
        QVERIFY(exec(m_school.db(), u"UPDATE staff SET tsc_number = 'TSC-200' WHERE staff_no = 'S-NED'"_s));
        const PortalReply got = m_client.send(
            "POST", u"/api/attendance-punch?code=%1&mode=FINGERPRINT"_s.arg(code), token(user, role));
        const QStringList log =
            rows(u"SELECT mapped_code || '|' || attendance_action FROM biometric_punch_logs"_s);
        if (clockedIn.isEmpty()) {
            // 403 and not 400: the code is a good one, but this caller may not record it. The log
            // is read to make sure that the refused punch left no entry.
            QCOMPARE(got.status, 403);
            QVERIFY2(got.message().contains(u"is not yours to record"_s), qPrintable(got.message()));
            QCOMPARE(log, QStringList());
            return;
        }
        QCOMPARE(got.status, 200);
        QCOMPARE(log, QStringList(clockedIn + u"|STAFF_CLOCK_IN"_s));
    }

private:
    PortalRouteSchool m_school;
    PortalClient m_client;
    int m_learner = 0;
    int m_other = 0;
    // Covers the two users that routeWords_data names. A row for another user needs an entry here,
    // or its token is made with an empty role.
    const QHash<QString, QString> m_roles{{u"bea"_s, u"Bursar"_s}, {u"sam"_s, u"Head Storekeeper"_s}};

    QString token(const QString &user, const QString &role) const { return m_school.token(user, role); }

    QStringList rows(const QString &sql) const { return queryRows(m_school.db(), sql); }

    PortalReply postWallet(double amount, const QString &type, const QString &reference = QString()) {
        QJsonObject body{{u"student_id"_s, m_learner}, {u"amount"_s, amount}, {u"tx_type"_s, type}};
        // Null and empty differ here: the default argument leaves ref_code out of the body, while
        // an empty reference that is not null would be sent as "".
        if (!reference.isNull()) body.insert(u"ref_code"_s, reference);
        return m_client.send("POST", u"/api/pocket-money/tx"_s, token(u"bea"_s, u"Bursar"_s), compact(body));
    }
};

// Supplies main for this class. The include after it is needed because a Q_OBJECT class declared
// in a source file has its generated code compiled in there.
QTEST_MAIN(LanWordsTest)
#include "tst_lan_words.moc"
