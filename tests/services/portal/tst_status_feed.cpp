// The portal address, its QR code and the status feed phones poll, read over real loopback
// connections from a small school.

#include "PortalPageScene.h"
#include "core/accounts/ActingUser.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SqliteHandle.h"
#include "core/security/AccessPolicy.h"
#include "core/util/Clock.h"
#include "core/util/LoopbackGuard.h"
#include "services/portal/CompactJson.h"
#include "services/portal/LanExchange.h"
#include "services/portal/PortalAddress.h"
#include "services/portal/SchoolLanServer.h"
#include "services/portal/StatusFeed.h"
#include "support/Golden.h"
#include "support/QueryPlans.h"
#include "support/TestDatabase.h"
#include "support/UnreadableColumn.h"

#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <limits>
#include <memory>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// A Wednesday mid-morning: the register is taken and the first lessons are over.
const QDateTime kNow(QDate(2026, 3, 4), QTime(10, 15));

// Builds an interface description by hand, so the address rule is tested without the machine's
// real network. The carrier flag defaults to true, so the one row about a missing carrier is the
// one that passes it. Addresses keep the order they are written in, which the rows about passing
// over addresses depend on.
LanInterfaceInfo interface(bool up, bool loopback, std::initializer_list<const char *> addresses,
                           bool running = true) {
    LanInterfaceInfo info;
    info.up = up;
    info.loopback = loopback;
    info.running = running;
    for (const char *address : addresses)
        info.addresses << QHostAddress(QLatin1String(address));
    return info;
}

// The whole reply to one GET, read until the server closes.
QByteArray getReply(quint16 port, const QByteArray &target, const QString &token) {
    // A bare socket stands in for an HTTP client so that tests can compare the status line and the
    // body byte for byte. The request is written before the connection is up; QTcpSocket buffers
    // it and sends it once connected.
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, port);
    socket.write("GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nAuthorization: Bearer " +
                 token.toLatin1() + "\r\n\r\n");
    QByteArray bytes;
    // The bytes are gathered as they arrive, since a reply may come in several pieces. The socket
    // is also the context object, so the connection ends with it.
    QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [&] { bytes += socket.readAll(); });
    // Ends when the server closes; the bound only ends a test whose server never does.
    QEventLoop loop;
    // The state is watched rather than the disconnected signal, because a connection that is
    // refused also ends in UnconnectedState and so ends the wait at once.
    QObject::connect(&socket, &QTcpSocket::stateChanged, &loop, [&loop](QAbstractSocket::SocketState state) {
        if (state == QAbstractSocket::UnconnectedState) loop.quit();
    });
    // With the loop as receiver, a timer still running when this function returns goes with the
    // loop and fires into nothing.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    // A socket that is already unconnected changes state no more, so entering the loop then would
    // sit out the whole two minutes.
    if (socket.state() != QAbstractSocket::UnconnectedState) loop.exec();
    // The last readAll takes whatever was still buffered when the loop ended. A connection that
    // failed gives empty bytes, which no test takes for a reply.
    return bytes + socket.readAll();
}

// The reply body of one GET answered 200.
QByteArray getBody(quint16 port, const QByteArray &target, const QString &token) {
    // For any other status the result is a short sentence with the start of the reply. It is not
    // JSON, so parsed() turns it into an empty object, and a test that prints the body on failure
    // shows the status line.
    const QByteArray bytes = getReply(port, target, token);
    if (!bytes.startsWith("HTTP/1.1 200 OK\r\n")) return "not answered 200: " + bytes.left(60);
    // The body starts after the four bytes of the blank line that ends the headers. It is taken as
    // sent, with no header interpreted.
    return bytes.mid(bytes.indexOf("\r\n\r\n") + 4);
}

// A JSON scalar as it is written in the feed, so a number and its text differ in the dump.
QString scalarText(const QJsonValue &value) {
    // QJsonDocument holds an array or an object at its top, so the scalar is wrapped in an array
    // and the two brackets are cut off again: the number 5 is written [5] and gives 5, while the
    // text "5" gives "5" with its quotes.
    const QByteArray wrapped = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(wrapped.mid(1, wrapped.size() - 2));
}

// Walks the value depth first and appends one entry per leaf, its path telling where it sat. With
// path p, {"a":{"b":[1,"x"]}} gives p.a.b[0] as 1 and p.a.b[1] as "x". Object members come in
// QJsonObject's key order, so the dump is the same from run to run.
void flatten(const QJsonValue &value, const QString &path, GoldenEntries &entries) {
    if (value.isObject()) {
        const QJsonObject object = value.toObject();
        // An empty object has no leaves, so without an entry of its own it would drop out of the
        // dump and nobody would notice it appear or go.
        if (object.isEmpty()) entries.append({path, QStringLiteral("{}")});
        for (auto it = object.begin(); it != object.end(); ++it)
            flatten(it.value(), path + u'.' + it.key(), entries);
    } else if (value.isArray()) {
        const QJsonArray array = value.toArray();
        // The same for an empty list: it is pinned as [], which keeps it apart from a member that
        // is missing.
        if (array.isEmpty()) entries.append({path, QStringLiteral("[]")});
        for (qsizetype i = 0; i < array.size(); ++i)
            flatten(array.at(i), QStringLiteral("%1[%2]").arg(path).arg(i), entries);
    } else {
        // Null ends here too and is written null, so an unknown collection rate stays distinct
        // from a rate of 0.
        entries.append({path, scalarText(value)});
    }
}

using Ledger = QList<std::pair<QString, double>>;

// Keeps the order of the feed, so comparing the result pins the order of the teachers as well as
// who is listed.
QList<int> teacherIds(const QJsonObject &feed) {
    QList<int> ids;
    for (const QJsonValue &teacher : feed.value(QStringLiteral("teachers")).toArray())
        ids << teacher.toObject().value(QStringLiteral("teacher_id")).toInt();
    return ids;
}

// Bytes that are not JSON, or whose top is not an object, give an empty object instead of an
// error. Tests therefore check for emptiness before they trust a member's absence.
QJsonObject parsed(const QByteArray &body) {
    return QJsonDocument::fromJson(body).object();
}

} // namespace

// Tests reach the feed in two ways: over HTTP with a session token, through getReply and getBody,
// or built directly through feedFor, which leaves out the token and the connection and shows a
// failure as a Fetched value. The scene starts without the sample school; a test that needs it
// calls seedSchool itself. QObject has to stay the first base, as moc requires.
class StatusFeedTest : public QObject, PortalPageScene {
    Q_OBJECT

private slots:
    // Listening is set up once for the whole class. The compare with an empty string, in place of
    // a plain true or false, prints the returned text when it fails.
    void initTestCase() { QCOMPARE(listen(), QString()); }
    // Qt Test runs this before every test function and every data row. The rows need that:
    // seedSchool inserts fixed ids, and some tests rename a table, add payments or move the clock,
    // none of which may reach the next row.
    void init() { QCOMPARE(open(kNow), QString()); }
    void cleanup() { close(); }

    // --- the address

    void addressIsTheFirstUsableIPv4_data() {
        // The rule these rows pin: go through the interfaces in order, skip those that are down or
        // loopback, and within one take the first IPv4 address that is not link-local. If nothing
        // is left, the answer is 127.0.0.1.
        QTest::addColumn<QList<LanInterfaceInfo>>("interfaces");
        QTest::addColumn<QString>("address");
        QTest::newRow("none") << QList<LanInterfaceInfo>{} << u"127.0.0.1"_s;
        QTest::newRow("first listed wins") << QList<LanInterfaceInfo>{interface(true, false, {"10.0.0.5"}),
                                                                      interface(true, false, {"192.168.1.9"})}
                                           << u"10.0.0.5"_s;
        QTest::newRow("down interface first, still holding an address")
            << QList<LanInterfaceInfo>{interface(false, false, {"10.0.0.5"}),
                                       interface(true, false, {"192.168.1.9"})}
            << u"192.168.1.9"_s;
        // The loopback flag is what rules the first interface out here, as it is up and holds an
        // IPv4 address.
        QTest::newRow("loopback skipped") << QList<LanInterfaceInfo>{interface(true, true, {"127.0.0.1"}),
                                                                     interface(true, false, {"172.16.0.2"})}
                                          << u"172.16.0.2"_s;
        QTest::newRow("no carrier is still taken")
            << QList<LanInterfaceInfo>{interface(true, false, {"10.1.1.1"}, false)} << u"10.1.1.1"_s;
        QTest::newRow("IPv6 and link-local passed over within an interface")
            << QList<LanInterfaceInfo>{interface(true, false, {"fe80::1", "169.254.3.4", "10.2.2.2"})}
            << u"10.2.2.2"_s;
        // When an interface has nothing but a link-local address, the search moves on to the next
        // interface instead of settling for it.
        QTest::newRow("link-local only, next interface")
            << QList<LanInterfaceInfo>{interface(true, false, {"169.254.10.20"}),
                                       interface(true, false, {"10.3.3.3"})}
            << u"10.3.3.3"_s;
        // Link-local is not a last resort either: with the other interface down, the fallback is
        // given rather than 169.254.10.20.
        QTest::newRow("link-local only, nothing else")
            << QList<LanInterfaceInfo>{interface(true, false, {"169.254.10.20"}),
                                       interface(false, false, {"10.3.3.3"})}
            << u"127.0.0.1"_s;
    }

    // The function works on the list it is given, so a row passes or fails the same on any
    // machine. QTEST compares the result with the row's own "address" column.
    void addressIsTheFirstUsableIPv4() {
        QFETCH(QList<LanInterfaceInfo>, interfaces);
        QTEST(lanIPv4Address(interfaces), "address");
    }

    // The code staff scan holds the address exactly, at both sizes the desktop shows it.
    void qrCodeDecodesToTheAddress() {
        // The images are written to a temporary folder, which goes with its contents when the test
        // ends, passed or failed.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(m_server->portalUrl().startsWith(QStringLiteral("http://")));
        // The address must carry the port the test server really listens on; the host part is left
        // open, since it depends on the machine.
        QVERIFY(m_server->portalUrl().endsWith(QStringLiteral(":%1/").arg(m_port)));
        for (const int side : {180, 190}) {
            const QImage image = m_server->portalQrImage(side);
            // The size is exact, not the nearest multiple of the code's modules, so the image fits
            // its place on the desktop without being scaled again.
            QCOMPARE(image.size(), QSize(side, side));
            // A QR code has a dark finder pattern in its top left corner. A white first pixel
            // therefore means there is a light margin around the code, which scanners need to find
            // it.
            QCOMPARE(image.pixelColor(0, 0), QColor(Qt::white));
            const QString path = dir.filePath(QStringLiteral("portal%1.png").arg(side));
            QVERIFY(image.save(path));
            QProcess zbar;
            // An independent decoder reads the file, so the test needs zbarimg on the path and
            // fails without it. With --raw the output is the bare content without the code type in
            // front, and --quiet drops the summary; trimmed() then removes the closing line break.
            zbar.start(QStringLiteral("zbarimg"), {QStringLiteral("--quiet"), QStringLiteral("--raw"), path});
            QVERIFY(zbar.waitForFinished(20000));
            QCOMPARE(QString::fromUtf8(zbar.readAllStandardOutput()).trimmed(), m_server->portalUrl());
        }
    }

    // --- the feed

    // Every caller's reply pinned member by member: the parent's small object, the fee figures
    // for exactly "Principal" and "Bursar" (a pairing session included) and "Restricted" with
    // the amount keys absent and the rate unknown (null, never 0 %) for everyone else; staff of any role get
    // the same lists, but a teacher only the learners and passes of their own classes.
    void feedPerCaller() {
        seedSchool();
        // The principal has to stay first: the lists of the later callers are compared with that
        // feed. The ids and names match the rows of seedSchool; "Parent:1" names the learner with
        // id 1, who is ADM-001.
        const QList<std::pair<QString, QString>> callers = {
            {QStringLiteral("principal"), m_server->issueSessionToken(u"amina"_s, u"Principal"_s)},
            {QStringLiteral("bursar"), m_server->issueSessionToken(u"bella"_s, u"Bursar"_s)},
            {QStringLiteral("pairing"), m_server->issueSessionToken(u"lan_paired_admin"_s, u"Principal"_s)},
            {QStringLiteral("lower-case principal"), m_server->issueSessionToken(u"paul"_s, u"principal"_s)},
            {QStringLiteral("dean"), m_server->issueSessionToken(u"dora"_s, u"Academic Dean"_s)},
            {QStringLiteral("teacher"), m_server->issueSessionToken(u"tom"_s, u"Teacher"_s)},
            {QStringLiteral("parent"), m_server->issueSessionToken(u"ADM-001"_s, u"Parent:1"_s)},
        };
        GoldenEntries entries;
        QJsonObject principalFeed;
        for (const auto &[name, token] : callers) {
            const QByteArray body = getBody(m_port, "/api/status", token);
            const QJsonObject feed = parsed(body);
            // An empty object would make the loop below run zero times and pass without having
            // compared anything, so it is refused here with the body as the message.
            QVERIFY2(!feed.isEmpty(), body.constData());
            // Compact, members in ascending key order, as the writer of every built reply.
            QCOMPARE(body, QJsonDocument(feed).toJson(QJsonDocument::Compact));
            // Kept for the callers that follow, whose shared lists are measured against it.
            if (name == QLatin1String("principal")) principalFeed = feed;
            for (auto it = feed.begin(); it != feed.end(); ++it) {
                // active_curricula is an array too, but it is left out of the shared lists, so it
                // goes through flatten and is pinned for each caller that gets it.
                const bool list = it.value().isArray() && it.key() != QLatin1String("active_curricula");
                // Tom is a teacher of no class: no learner, no pass and no mark of anybody's, and
                // his counts below are of nobody.
                if (name == QLatin1String("teacher") &&
                    (it.key() == QLatin1String("students") || it.key() == QLatin1String("gate_passes") ||
                     it.key() == QLatin1String("subject_diagnostics"))) {
                    // The list must be present as an empty array. The continue is needed, since
                    // the comparison below would measure it against the principal's full list.
                    QCOMPARE(it.value(), QJsonValue(QJsonArray()));
                    continue;
                }
                // The principal's lists fall through to flatten and are pinned in the golden file
                // once. The others need only equal them, which keeps the file from repeating the
                // same rows for each caller.
                if (list && name != QLatin1String("principal")) {
                    QCOMPARE(it.value(), principalFeed.value(it.key()));
                    continue;
                }
                // The machine's own address and this run's port: compared, not pinned.
                if (it.key() == QLatin1String("portal_url")) {
                    // The placeholder entry still records that this caller's feed has the member,
                    // so its loss would show as a difference in the golden file.
                    QCOMPARE(it.value().toString(), m_server->portalUrl());
                    entries.append({name + u"/portal_url"_s, u"<portalUrl>"_s});
                    continue;
                }
                // The caller's name leads the path, as in principal/metrics.total_students, so one
                // file holds all callers and a difference says whose feed changed.
                flatten(it.value(), name + u'/' + it.key(), entries);
            }
        }
        // The directory is a string literal set at build time and joined to the rest by the
        // compiler, so the golden file is found whatever folder the test runs from.
        const QString differences = goldenDifferences(
            QStringLiteral(QUELLORA_TESTS_DIR "/services/portal/golden/status-feed.txt"), entries);
        QVERIFY2(differences.isEmpty(), qPrintable(differences));
    }

    // A ledger that cannot be read is a failure for the roles shown fee figures, never a school
    // that took nothing; the database's words stay at the desk. The restricted view shows no fee
    // figure and stands.
    void unreadLedger_data() {
        // The last column tells whether the missing ledger must fail the feed. It does for the two
        // roles that see fee figures and does not for the teacher.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("fails");
        QTest::newRow("principal") << u"amina"_s << u"Principal"_s << true;
        QTest::newRow("bursar") << u"bella"_s << u"Bursar"_s << true;
        QTest::newRow("teacher") << u"tom"_s << u"Teacher"_s << false;
    }
    void unreadLedger() {
        QFETCH(QString, user);
        QFETCH(QString, role);
        QFETCH(bool, fails);
        seedSchool();
        // Renaming the table makes any statement on fee_transactions an error, which is not the
        // same as an empty ledger: that one would give honest zeros.
        QVERIFY(exec(m_database->db(), u"ALTER TABLE fee_transactions RENAME TO away"_s));
        // The whole reply is fetched, not just the body of a 200, because the status line is half
        // of what is tested here.
        const QByteArray reply = getReply(m_port, "/api/status", m_server->issueSessionToken(user, role));
        const QByteArray body = reply.mid(reply.indexOf("\r\n\r\n") + 4);
        if (fails) {
            QVERIFY2(reply.startsWith("HTTP/1.1 500 Internal Server Error\r\n"), reply.constData());
            // Comparing the full bytes shows that the database's own error text is nowhere in the
            // body.
            QCOMPARE(body, QByteArray(R"({"message":"The totals could not be read.","ok":false})"));
            // The same failure is asked for without HTTP in between, so the route is seen to pass
            // on the builder's sentence and not one of its own.
            const Fetched<QByteArray> feed = feedFor(role);
            QVERIFY(!feed.ok());
            QCOMPARE(feed.why(), u"The totals could not be read."_s);
            return;
        }
        QVERIFY2(reply.startsWith("HTTP/1.1 200 OK\r\n"), reply.constData());
        const QJsonObject feed = parsed(body);
        QVERIFY2(!feed.isEmpty(), body.constData());
        const QJsonObject metrics = feed.value(u"metrics"_s).toObject();
        // The formatted members stay and carry the word in place of an amount, so a page that
        // prints them needs no separate case for the restricted view.
        QCOMPARE(metrics.value(u"total_collected_formatted"_s).toString(), u"Restricted"_s);
        QCOMPARE(metrics.value(u"outstanding_formatted"_s).toString(), u"Restricted"_s);
        // A teacher of no class: the feed is served, with nobody's learners in it.
        QCOMPARE(feed.value(u"students"_s).toArray().size(), 0);
    }

    // A teacher's feed keeps its members and lists only their own classes' learners and their
    // passes (none for a teacher of no class); the head every one. A teacher's classes that
    // cannot be read answer 500 with a sentence, never the whole school or nobody.
    void teacherGetsOnlyTheirLearners_data() {
        // Learners and passes are named by admission number. The head's row has the graduate
        // ADM-000 among the learners but not among the passes, since seedSchool gives that learner
        // none.
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QStringList>("students");
        QTest::addColumn<QStringList>("passes");
        QTest::newRow("head") << u"amina"_s << u"Principal"_s
                              << QStringList{u"ADM-000"_s, u"ADM-001"_s, u"ADM-002"_s}
                              << QStringList{u"ADM-001"_s, u"ADM-002"_s};
        // Her homeroom is stored as "Grade 7 (East)" and still has to match the learner whose
        // grade and stream are kept apart. ADM-002 is also in Grade 7 but has no stream, so that
        // learner is not hers.
        QTest::newRow("teacher of Grade 7 East")
            << u"jane"_s << u"Teacher"_s << QStringList{u"ADM-001"_s} << QStringList{u"ADM-001"_s};
        QTest::newRow("teacher of no class") << u"tom"_s << u"Teacher"_s << QStringList() << QStringList();
    }
    void teacherGetsOnlyTheirLearners() {
        QFETCH(QString, user);
        QFETCH(QString, role);
        seedSchool();
        // Added in the head's row too, so that all three callers are served from the same school.
        addJane();
        const QJsonObject feed =
            parsed(getBody(m_port, "/api/status", m_server->issueSessionToken(user, role)));
        // Both lists name the learner under "adm", so one helper serves both. It sorts, which
        // leaves the order of the feed out of this test.
        const auto numbers = [&feed](const char *list) {
            QStringList found;
            for (const QJsonValue &row : feed.value(QLatin1String(list)).toArray())
                found << row.toObject().value(u"adm"_s).toString();
            found.sort();
            return found;
        };
        QTEST(numbers("students"), "students");
        QTEST(numbers("gate_passes"), "passes");
        // Fewer rows, the same members in each.
        QCOMPARE(feed.keys(), parsed(getBody(m_port, "/api/status",
                                             m_server->issueSessionToken(u"amina"_s, u"Principal"_s)))
                                  .keys());
    }

    void unreadScopeFailsTheTeachersFeed() {
        seedSchool();
        addJane();
        // Jane's class as the class list holds it, whose stream cannot be read: only a teacher's
        // scope reads it.
        QVERIFY(exec(m_database->db(),
                     u"INSERT INTO classes_and_streams (grade_level, stream_name, class_teacher_id, "
                     "class_teacher_name, created_at) VALUES ('Grade 7', 'East', 4, 'Jane Achieng', 'x')"_s));
        // Made unreadable after the insert above, so the row is stored whole and what fails is the
        // reading of it. The object is named so that it lives through both requests.
        const UnreadableColumn classes(m_database->db(), u"classes_and_streams"_s, u"stream_name"_s);
        QVERIFY(classes.ok());
        const QByteArray reply =
            getReply(m_port, "/api/status", m_server->issueSessionToken(u"jane"_s, u"Teacher"_s));
        QVERIFY2(reply.startsWith("HTTP/1.1 500 Internal Server Error\r\n"), reply.constData());
        // The exact body is the server's general read failure, not the sentence about totals that
        // an unreadable ledger gives.
        QCOMPARE(reply.mid(reply.indexOf("\r\n\r\n") + 4), lanFailure(lanReadFailureText()));
        // The line above compares the reply with the same function that may have made it, so it
        // would hold for any wording. This one pins the words themselves.
        QVERIFY(lanReadFailureText().contains(u"could not be read"_s));
        // The head's feed needs no binding and is served as before.
        const QByteArray head =
            getReply(m_port, "/api/status", m_server->issueSessionToken(u"amina"_s, u"Principal"_s));
        QVERIFY2(head.startsWith("HTTP/1.1 200 OK\r\n"), head.left(300).constData());
    }

    // Runs without seedSchool. It guards the figures that divide: with nothing invoiced and nobody
    // registered, the rate and the attendance must come out as 0, not as null or an error.
    void emptySchoolGivesZerosAndEmptyLists() {
        // Emptied as in seedSchool, so that the empty hardware list does not depend on which
        // devices a new database starts with.
        exec(m_database->db(), QStringLiteral("DELETE FROM hardware_devices"));
        const QJsonObject feed = parsed(feedFor(QStringLiteral("Principal")).value());
        for (const char *list :
             {"faculty", "subject_diagnostics", "gate_passes", "teachers", "duties", "students", "hardware"})
            QVERIFY2(feed.value(QLatin1String(list)).toArray().isEmpty(), list);
        // A missing member reads as undefined, which is not equal to 0, so these checks also
        // require each figure to be there as a number.
        const QJsonObject metrics = feed.value(QStringLiteral("metrics")).toObject();
        for (const char *figure : {"total_students", "active_staff", "total_collected", "total_invoiced",
                                   "outstanding_balance", "collection_rate", "attendance_percent"})
            QVERIFY2(metrics.value(QLatin1String(figure)) == QJsonValue(0), figure);
        // The text must end in a space and 0.00; what stands before it, the currency, is left
        // open. The outstanding amount is then held to the very same text.
        const QString zero = metrics.value(QStringLiteral("total_collected_formatted")).toString();
        QVERIFY2(zero.endsWith(QStringLiteral(" 0.00")), qPrintable(zero));
        QCOMPARE(metrics.value(QStringLiteral("outstanding_formatted")).toString(), zero);
        // The name shown while no school name has been saved.
        QCOMPARE(feed.value(QStringLiteral("school_name")).toString(), QStringLiteral("Registered School"));
    }

    // The rate is payments as a percentage of invoices less credit notes, capped at 100, and 0
    // when nothing remains billed.
    void collectionRate_data() {
        QTest::addColumn<Ledger>("ledger");
        QTest::addColumn<double>("rate");
        // 30,000 / 40,000 x 100 = 75.
        QTest::newRow("30,000 of 40,000") << Ledger{{u"INVOICE"_s, 40000}, {u"PAYMENT"_s, 30000}} << 75.0;
        // 2 / 0.50 x 100 would be 400, so the cap decides. A billed amount below 1 also shows that
        // the division is not done on whole units.
        QTest::newRow("2 against 0.50 billed, capped")
            << Ledger{{u"INVOICE"_s, 0.5}, {u"PAYMENT"_s, 2}} << 100.0;
        // There is nothing to divide by here, and the answer is 0 rather than the cap.
        QTest::newRow("payments without invoices") << Ledger{{u"PAYMENT"_s, 500}} << 0.0;
        // 1,000 invoiced less 1,000 credited leaves 0 billed, so the payment of 10 counts against
        // nothing and the rate is 0.
        QTest::newRow("credited to nothing")
            << Ledger{{u"INVOICE"_s, 1000}, {u"CREDIT_NOTE"_s, 1000}, {u"PAYMENT"_s, 10}} << 0.0;
        // 1 / 3 x 100 = 33.33 and so on: the rate is handed over unrounded, and rounding it for
        // display is left to the reader of the feed.
        QTest::newRow("cents kept") << Ledger{{u"INVOICE"_s, 3}, {u"PAYMENT"_s, 1}} << 100.0 / 3.0;
    }

    void collectionRate() {
        QFETCH(Ledger, ledger);
        QFETCH(double, rate);
        // The transactions below all name student 1, so that learner goes in first.
        addLearner(1, QStringLiteral("ADM-001"), QStringLiteral("Ann"));
        int receipt = 0;
        // Receipt numbers count up from R-1, so no two rows share one. The amounts go into the
        // text with six significant digits, the default of arg() for a double, so a new row should
        // keep its amounts within that.
        for (const auto &[type, amount] : ledger)
            QVERIFY(exec(
                m_database->db(),
                QStringLiteral("INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, "
                               "payment_method, reference_code, amount, term, academic_year, tx_date, "
                               "recorded_by) VALUES ('R-%1', 1, '%2', 'Tuition', 'Cash', '', %3, "
                               "'Term 1', '2026', '2026-03-01', 'Bursar')")
                    .arg(++receipt)
                    .arg(type)
                    .arg(amount)));
        const QJsonObject metrics =
            parsed(feedFor(QStringLiteral("Bursar")).value()).value(QStringLiteral("metrics")).toObject();
        // QCOMPARE allows doubles a tiny relative difference, so 100.0 / 3.0 need not match to the
        // last bit.
        QCOMPARE(metrics.value(QStringLiteral("collection_rate")).toDouble(), rate);
    }

    // The feed is written straight into bytes; each value must read exactly as Qt's own compact
    // writer gives it, which the portal's other replies and the phones' page were made against.
    void writtenAsQtWritesJson_data() {
        QTest::addColumn<QJsonValue>("value");
        // How the feed hands the value over: the numbers it holds as doubles go in as doubles.
        QTest::addColumn<bool>("asDouble");
        // Collects U+0000 to U+001F, the range JSON does not allow raw in a string. It starts with
        // a null character, so a writer that stopped at the first zero would lose the rest.
        QString controls;
        for (char16_t c = 0; c < 0x20; ++c)
            controls += QChar(c);
        QTest::newRow("empty text") << QJsonValue(u""_s) << false;
        QTest::newRow("quotes and backslashes") << QJsonValue(u"St. Anne's \"Girls\" \\ <b>&amp;"_s) << false;
        // U+007F is added as the neighbour case: it is a control character too, but JSON does not
        // require it to be escaped.
        QTest::newRow("every control character") << QJsonValue(controls + QChar(0x7f)) << false;
        // These characters take two or three bytes in UTF-8, up to U+FFFF, the last one that fits
        // in a single UTF-16 unit.
        QTest::newRow("accents, dash, euro, line separator")
            << QJsonValue(u"Ol\u00e9 \u2014 \u20ac \u2028 \uffff"_s) << false;
        // This character is two UTF-16 units in the string and must be joined into one code point
        // before it is encoded.
        QTest::newRow("a pair of surrogates") << QJsonValue(u"Mwalimu \U0001F600"_s) << false;
        // Half a pair has no UTF-8 form. Whatever Qt writes for it is the expected answer, here
        // with an ordinary letter where the second half should be.
        QTest::newRow("a high surrogate alone") << QJsonValue(QString(QChar(0xd83d)) + u"x"_s) << false;
        QTest::newRow("a low surrogate alone") << QJsonValue(u"x"_s + QChar(0xde00)) << false;
        // Nothing follows the first half, so a writer looking ahead for the second must check the
        // end of the text first.
        QTest::newRow("a high surrogate last") << QJsonValue(u"x"_s + QChar(0xd83d)) << false;
        QTest::newRow("zero") << QJsonValue(0.0) << true;
        // Minus zero equals zero in a comparison, so a shortcut for zero or for whole numbers
        // could lose a sign; Qt's own output settles what is right.
        QTest::newRow("negative zero") << QJsonValue(-0.0) << true;
        QTest::newRow("a whole amount") << QJsonValue(83550000.0) << true;
        QTest::newRow("ten to the fifteenth") << QJsonValue(1e15) << true;
        // 9007199254740992 is 2 to the 53rd, the end of the range in which a double holds every
        // whole number. The next row is the next double after it, 2 higher.
        QTest::newRow("two to the 53rd") << QJsonValue(9007199254740992.0) << true;
        QTest::newRow("beyond two to the 53rd") << QJsonValue(9007199254740994.0) << true;
        // A whole number beyond the largest 64-bit integer, about 9.2e18, so it cannot be written
        // by first turning it into one.
        QTest::newRow("ten to the twentieth") << QJsonValue(1e20) << true;
        QTest::newRow("a third") << QJsonValue(100.0 / 3.0) << true;
        QTest::newRow("a tenth") << QJsonValue(0.1) << true;
        QTest::newRow("negative half") << QJsonValue(-5.5) << true;
        QTest::newRow("tiny") << QJsonValue(1e-7) << true;
        QTest::newRow("huge") << QJsonValue(1.5e300) << true;
        // JSON has no notation for infinity or for not a number; Qt writes null for both, and the
        // feed's writer has to agree.
        QTest::newRow("infinite") << QJsonValue(std::numeric_limits<double>::infinity()) << true;
        QTest::newRow("not a number") << QJsonValue(std::numeric_limits<double>::quiet_NaN()) << true;
        QTest::newRow("an integer") << QJsonValue(-3) << false;
        // A double cannot hold this value exactly, so it has to travel as an integer from end to
        // end. That is why the test reads it with toInteger.
        QTest::newRow("the largest integer") << QJsonValue(std::numeric_limits<qint64>::max()) << false;
        QTest::newRow("true") << QJsonValue(true) << false;
        QTest::newRow("false") << QJsonValue(false) << false;
    }

    void writtenAsQtWritesJson() {
        QFETCH(QJsonValue, value);
        QFETCH(bool, asDouble);
        CompactJson json;
        // The value stands first in an array with another text after it, and a second member
        // follows, so the commas and brackets around it are tested as well. For -3 the whole is
        // {"a":[-3,"after"],"b":1}.
        json.beginObject().key(QLatin1StringView("a")).beginArray();
        if (value.isString())
            json.value(value.toString());
        else if (value.isBool())
            json.value(value.toBool());
        else if (asDouble)
            json.value(value.toDouble());
        else
            json.value(value.toInteger());
        json.value(u"after"_s).endArray().member(QLatin1StringView("b"), 1).endObject();
        // QJsonObject writes its keys in ascending order. The calls above give a before b, so the
        // two outputs can be compared byte for byte.
        const QJsonObject expected{{u"a"_s, QJsonArray{value, u"after"_s}}, {u"b"_s, 1}};
        QCOMPARE(json.bytes(), QJsonDocument(expected).toJson(QJsonDocument::Compact));
    }

    // Only a whole 32-bit number naming a listed teacher narrows the list.
    void teacherIdNarrowsTheTeachers_data() {
        QTest::addColumn<QByteArray>("query");
        QTest::addColumn<QList<int>>("ids");
        // The two teachers of seedSchool. Staff member 3 is in finance and is absent even when the
        // list is not narrowed.
        const QList<int> everyone{1, 2};
        QTest::newRow("no item") << QByteArray() << everyone;
        QTest::newRow("letters") << QByteArray("?teacher_id=abc") << everyone;
        QTest::newRow("zero") << QByteArray("?teacher_id=0") << everyone;
        // The largest 32-bit integer is 2147483647, so this counts as no number at all. It must
        // not be cut down to some id that happens to fit.
        QTest::newRow("beyond 32 bits") << QByteArray("?teacher_id=99999999999") << everyone;
        QTest::newRow("negative") << QByteArray("?teacher_id=-2") << everyone;
        QTest::newRow("one teacher") << QByteArray("?teacher_id=2") << QList<int>{2};
        // A valid number that names no listed teacher gives an empty list, unlike the unusable
        // values above, which are ignored and give everyone.
        QTest::newRow("finance staff are not listed") << QByteArray("?teacher_id=3") << QList<int>{};
        QTest::newRow("unknown id") << QByteArray("?teacher_id=4242") << QList<int>{};
    }

    // The caller is a teacher of no class and still gets both teachers, so what narrows the list
    // here is the query and not the caller's own classes.
    void teacherIdNarrowsTheTeachers() {
        QFETCH(QByteArray, query);
        seedSchool();
        const QByteArray body =
            getBody(m_port, "/api/status" + query, m_server->issueSessionToken(u"tom"_s, u"Teacher"_s));
        QTEST(teacherIds(parsed(body)), "ids");
    }

    // Under the feed of a role the school's money is not read for not one statement reads the
    // ledger: the summary's read decides, and the restricted view is not the only thing keeping
    // it back. The dean, whom the finance routes answer with the money, still gets the restricted
    // view.
    void ledgerReadOnlyForMoneyRoles_data() {
        // The roles lie on both sides of the rule, so the test shows a ledger read where it is due
        // as well as none where it is not.
        QTest::addColumn<QString>("role");
        for (const char *role : {"Principal", "Bursar", "Teacher", "Academic Dean", "Secretary"})
            QTest::newRow(role) << QString::fromLatin1(role);
    }
    void ledgerReadOnlyForMoneyRoles() {
        QFETCH(QString, role);
        seedSchool();
        Fetched<QByteArray> feed;
        // The statements run while the feed is built are recorded, and those that mention
        // fee_transactions are kept. An empty list then means the ledger was not touched, which
        // the finished feed alone could not show.
        const QStringList ledger =
            statementsRunBy(m_database->db(), [&] { feed = feedFor(role); }).filter(u"fee_transactions"_s);
        QVERIFY2(feed.ok(), qPrintable(feed.why()));
        // Compared in both directions: a role that may read the money must cause a read, so a feed
        // that stopped reading the ledger for everyone would fail too.
        QCOMPARE(ledger.isEmpty(), !AccessPolicy::readsSchoolMoney(role));
        const QJsonObject metrics = parsed(feed.value()).value(u"metrics"_s).toObject();
        // Reading the money and being shown it on the portal are separate policies, checked one by
        // one. For a role not shown the figures the key itself is absent, since contains() would
        // be true for a null.
        QCOMPARE(metrics.contains(u"total_collected"_s), AccessPolicy::seesPortalFeeFigures(role));
    }

    // Each list is read whole in a fixed number of statements, however many rows it holds.
    void statementsDoNotGrowWithTheSchool() {
        seedSchool();
        const auto statements = [this] {
            // A new counter for each call, so the second count starts from zero and does not
            // include the inserts in between.
            SqliteStatementCounter counter(m_database->db());
            (void)feedFor(QStringLiteral("Principal")).value();
            return counter.statements();
        };
        const int small = statements();
        // A counter that recorded nothing would make the comparison at the end 0 against 0, which
        // proves nothing.
        QVERIFY(small > 0);
        // Thirty more learners, passes, staff and duties. The numbers start at 10 to stay clear of
        // the ids of seedSchool. One statement per row in any of these lists would raise the count
        // by about thirty.
        for (int n = 10; n < 40; ++n) {
            addLearner(n, QStringLiteral("ADM-%1").arg(n, 3, 10, QLatin1Char('0')),
                       QStringLiteral("Learner %1").arg(n));
            QVERIFY(
                exec(m_database->db(),
                     QStringLiteral("INSERT INTO gate_passes (student_id, admission_no, student_name, "
                                    "grade_level, stream, pass_type, reason, authorized_by, departure_time, "
                                    "expected_return_time, status, created_at) VALUES (%1, 'ADM-%1', "
                                    "'Learner', 'Grade 7', 'East', 'Medical', 'Clinic', 'Deputy', '', '', "
                                    "'ACTIVE', '')")
                         .arg(n)));
            QVERIFY(
                exec(m_database->db(),
                     QStringLiteral("INSERT INTO staff (staff_no, full_name, tsc_number, role_department, "
                                    "phone, email, qualification) VALUES ('T-%1', 'Teacher %1', '', "
                                    "'Sciences', '', '', '')")
                         .arg(n)));
            // MAX(id) picks the staff member inserted just above, so each new teacher gets a duty
            // of their own.
            QVERIFY(exec(m_database->db(),
                         QStringLiteral("INSERT INTO teacher_duties (teacher_id, week_label, duty_area, "
                                        "duty_days) SELECT MAX(id), 'Week 9', 'Gate', 'Mon' FROM staff")));
        }
        QCOMPARE(statements(), small);
    }

    // Polls of one view share its read only while nothing changed: a payment posted between two
    // polls (by another connection, as a desk posts it), or the next minute, is in the next poll.
    void aPollReadsWhatChangedSinceTheLast_data() {
        QTest::addColumn<QString>("change");
        QTest::newRow("a payment posted at the desk") << u"payment"_s;
        QTest::newRow("a minute later") << u"minute"_s;
    }

    void aPollReadsWhatChangedSinceTheLast() {
        QFETCH(QString, change);
        seedSchool();
        const QString token = m_server->issueSessionToken(u"amina"_s, u"Principal"_s);
        // Each poll is a full request, so it passes through whatever the server keeps between
        // polls; feedFor would call the builder directly.
        const auto poll = [&] { return parsed(getBody(m_port, "/api/status", token)); };
        const QJsonObject first = poll();
        QVERIFY(!first.isEmpty());
        // With nothing changed the two answers are equal in every member, the time included, which
        // is what makes the differences below the work of the change.
        QCOMPARE(poll(), first);
        if (change == u"payment"_s) {
            QVERIFY(exec(m_database->db(),
                         u"INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, "
                         "payment_method, reference_code, amount, term, academic_year, tx_date, recorded_by) "
                         "VALUES ('R-NEW', 2, 'PAYMENT', 'Tuition', 'Cash', '', 250, 'Term 1', '2026', "
                         "'2026-03-04', 'Bursar')"_s));
            const QJsonObject after = poll().value(u"metrics"_s).toObject();
            const QJsonObject before = first.value(u"metrics"_s).toObject();
            // Compared with the first poll plus 250, not with a fixed total, so the amounts in
            // seedSchool can change without touching this test.
            QCOMPARE(after.value(u"total_collected"_s).toDouble(),
                     before.value(u"total_collected"_s).toDouble() + 250.0);
        } else {
            // The time is shown to the minute, so a step of 60 seconds is sure to change it, for
            // instance from 10:15 to 10:16. The database is left alone: the passing minute by
            // itself must bring a new answer.
            Clock::pin(Clock::currentDateTime().addSecs(60));
            // The C locale gives English month names and AM or PM whatever the machine's language
            // is.
            QCOMPARE(poll().value(u"server_time"_s).toString(),
                     QLocale::c().toString(Clock::currentDateTime(), u"hh:mm AP, dd MMM yyyy"_s));
            QVERIFY(poll().value(u"server_time"_s) != first.value(u"server_time"_s));
        }
    }

private:
    // The feed as the route builds it for a caller of this role: the caller is the acting user,
    // whose role decides what the summary under the feed reads.
    Fetched<QByteArray> feedFor(const QString &role) const {
        // The scope has to be a named object: a temporary would end on its own line, before the
        // feed is built. It lasts until the result is ready and then gives way again.
        const ActingUserScope acting(userOfRole(role));
        return m_server->buildStatusJson(0, role);
    }

    // The caller chooses the id, so rows in other tables can refer to it. Each learner is an
    // active day learner in Grade 7 East, which makes them one of Jane's when addJane has run as
    // well.
    void addLearner(int id, const QString &admission, const QString &name) {
        QSqlQuery insert(m_database->db());
        insert.prepare(QStringLiteral(
            "INSERT INTO students (id, admission_no, full_name, gender, dob, nemis_upi, grade_level, stream, "
            "pathway, boarding_status, guardian_name, guardian_phone, guardian_email, status, created_at) "
            "VALUES "
            "(?, ?, ?, 'Female', '2014-01-01', '', 'Grade 7', 'East', '', 'Day', 'Guardian', '0711000000', "
            "'', "
            "'Active', '2026-01-05')"));
        insert.addBindValue(id);
        insert.addBindValue(admission);
        insert.addBindValue(name);
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
    }

    // The salt and hash are fillers: the tests take their tokens from issueSessionToken and do not
    // sign in with a password.
    void addAccount(const QString &username, const QString &role) {
        QSqlQuery insert(m_database->db());
        insert.prepare(QStringLiteral(
            "INSERT INTO users (username, full_name, role, password_salt, password_hash, "
            "active, created_at) VALUES (?, ?, ?, 'pbkdf2_v1', 'x', 1, '2026-01-01T00:00:00')"));
        insert.addBindValue(username);
        // The QString is spelled out because the sum may be a string builder expression, which a
        // QVariant cannot hold.
        insert.addBindValue(QString(username + QStringLiteral(" Full")));
        insert.addBindValue(role);
        QVERIFY2(insert.exec(), qPrintable(insert.lastError().text()));
    }

    // Three staff (one of them in finance), three learners (one graduated, one whose name is
    // markup), a pass out and one back, two duties, two devices, the day's register and a mark.
    // Jane Achieng, a teacher whose homeroom is Grade 7 East (learner ADM-001's class), signing
    // in as "jane".
    void addJane() {
        // The account and the staff record are tied together by the user name in network_username.
        // Her staff id is 4 because seedSchool uses 1 to 3, and unreadScopeFailsTheTeachersFeed
        // names that id as the class teacher.
        addAccount(u"jane"_s, u"Teacher"_s);
        QVERIFY(
            exec(m_database->db(),
                 u"INSERT INTO staff (id, staff_no, full_name, tsc_number, role_department, phone, email, "
                 "qualification, assigned_class, network_username) VALUES (4, 'T-004', 'Jane Achieng', '', "
                 "'Sciences', '', '', 'B.Ed', 'Grade 7 (East)', 'jane')"_s));
    }

    // Call it once per test, as the ids are fixed and a second run would collide. The dates fit
    // kNow: the register and the lesson are for Wednesday 4 March 2026. The ledger holds 40,000
    // invoiced and 30,000.10 paid, which leaves 9,999.90 owing and makes the rate 75.00025 %. A
    // changed value here changes the golden file.
    void seedSchool() {
        const QSqlDatabase db = m_database->db();
        for (const auto &[user, role] : QList<std::pair<QString, QString>>{{u"amina"_s, u"Principal"_s},
                                                                           {u"bella"_s, u"Bursar"_s},
                                                                           {u"paul"_s, u"principal"_s},
                                                                           {u"dora"_s, u"Academic Dean"_s},
                                                                           {u"tom"_s, u"Teacher"_s}})
            addAccount(user, role);
        // The order matters where a row refers to another: staff and learners go in before the
        // passes, duties, marks and payments that name them. The school's name has an apostrophe,
        // quotes and angle brackets, and the campus name has stray spaces, so escaping and spacing
        // are seen in the feed.
        const QStringList statements = {
            u"INSERT INTO school_settings (key, value) VALUES ('school_name', 'St. Anne''s <Girls> & "
            u"\"Boys\"') "
            "ON CONFLICT(key) DO UPDATE SET value = excluded.value"_s,
            u"INSERT INTO school_settings (key, value) VALUES ('campus_name', 'Hill  Campus ') ON "
            u"CONFLICT(key) "
            "DO UPDATE SET value = excluded.value"_s,
            u"INSERT INTO staff (id, staff_no, full_name, tsc_number, role_department, phone, email, "
            "qualification, assigned_class) VALUES (1, 'T-001', 'Grace Wanjiru', '', 'Sciences', '', '', "
            "'B.Ed', 'Grade 7 East'), (2, 'T-002', 'Peter O''Neil', '', 'Languages', '', '', 'B.Ed', ''), "
            "(3, 'F-001', 'Ann Njeri', '', 'Finance', '', '', 'CPA', '')"_s,
            u"INSERT INTO students (id, admission_no, full_name, gender, dob, nemis_upi, grade_level, "
            u"stream, "
            "pathway, boarding_status, guardian_name, guardian_phone, guardian_email, status, created_at) "
            "VALUES "
            "(1, 'ADM-001', '<img src=x onerror=alert(1)>', 'Female', '2014-01-01', '', 'Grade 7', 'East', "
            "'', "
            "'Boarding', 'Guardian', '0711000001', '', 'Active', '2026-01-05'), "
            "(2, 'ADM-002', 'Ben Otieno', 'Male', '2014-02-01', '', 'Grade 7', '', '', 'Day', 'Guardian', "
            "'0711000002', '', 'Active', '2026-01-05'), "
            "(3, 'ADM-000', 'Cora Old', 'Female', '2008-02-01', '', 'Grade 9', 'West', '', 'Day', "
            "'Guardian', "
            "'0711000003', '', 'Graduated', '2020-01-05')"_s,
            u"INSERT INTO gate_passes (student_id, admission_no, student_name, grade_level, stream, "
            u"pass_type, "
            "reason, authorized_by, departure_time, expected_return_time, status, created_at) VALUES "
            "(2, 'ADM-002', 'Ben Otieno', 'Grade 7', '', 'Medical', 'Clinic visit', 'Deputy', '2026-03-03 "
            "09:00', "
            "'2026-03-03 12:00', 'RETURNED', ''), (1, 'ADM-001', '<img src=x onerror=alert(1)>', 'Grade 7', "
            "'East', 'Home', 'Family event', 'Deputy', '2026-03-04 08:00', '2026-03-06 17:00', 'ACTIVE', '')"_s,
            u"INSERT INTO teacher_duties (teacher_id, week_label, duty_area, duty_days, occurrence_report, "
            u"status) "
            "VALUES (1, 'Week 9', 'Main Gate', 'Mon-Fri', 'All calm', 'Active'), (2, 'Week 9', 'Dining "
            "Hall', "
            "'Mon-Fri', '', 'Active')"_s,
            u"INSERT INTO timetable_entries (grade_level, day_of_week, slot_label, subject, teacher_id, "
            u"room) "
            "VALUES ('Grade 7 East', 'Wednesday', '11:00 - 11:40', 'Mathematics', 1, 'Room 4')"_s,
            u"DELETE FROM hardware_devices"_s,
            u"INSERT INTO hardware_devices (device_uid, name, category, transport, endpoint, is_default, "
            u"status, "
            "last_seen) VALUES ('usb-1', 'Receipt Printer', 'PRINTER', 'USB', '/dev/usb/lp0', 0, 'Online', "
            "''), "
            "('net-1', 'Gate Terminal', 'BIOMETRIC', 'TCP', '10.0.0.21:4370', 1, 'Offline', '')"_s,
            u"INSERT INTO attendance (student_id, att_date, status, remarks) VALUES (1, '2026-03-04', "
            u"'Present', "
            "''), (2, '2026-03-04', 'Absent', '')"_s,
            u"INSERT INTO assessments (student_id, curriculum_id, subject, term, academic_year, exam_type, "
            u"score, "
            "rubric_level, points, competency_summary, teacher_remarks, assessed_at) VALUES (1, "
            "'kenyan_cbc', "
            "'Mathematics', 'Term 1', '2026', 'End Term', 80, 'EE2', 7, '', '', '2026-03-01')"_s,
            u"INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, payment_method, "
            "reference_code, amount, term, academic_year, tx_date, recorded_by) VALUES ('INV-1', 1, "
            "'INVOICE', "
            "'Tuition', 'System Billing', '', 40000, 'Term 1', '2026', '2026-01-10', 'Bursar'), ('RCT-1', 1, "
            "'PAYMENT', 'Tuition', 'Cash', '', 30000.10, 'Term 1', '2026', '2026-02-10', 'Bursar')"_s,
            u"INSERT INTO biometric_punch_logs (device_name, device_endpoint, device_user_id, verify_mode, "
            "punch_timestamp, mapped_person_type, mapped_person_id, mapped_code, mapped_name, "
            "match_strategy, "
            "attendance_action) VALUES ('Staff Room', '10.0.0.20:4370', '901', 'FINGERPRINT', "
            "'2026-03-04T07:10:00', 'STAFF', 1, 'T-001', 'Grace Wanjiru', 'EXACT_ENROLLMENT', "
            "'STAFF_CLOCK_IN')"_s,
        };
        // Each statement runs by itself, and a failure prints its first 60 characters, enough to
        // tell which table it was for.
        for (const QString &statement : statements) {
            QSqlQuery query(db);
            QVERIFY2(query.exec(statement), qPrintable(query.lastError().text() + u' ' + statement.left(60)));
        }
    }
};

// Unlike the guiless variant, this creates a GUI application where Qt GUI is linked, as the QR
// test works with images. On a machine without a display that takes an offscreen platform plugin.
QTEST_MAIN(StatusFeedTest)
#include "tst_status_feed.moc"
