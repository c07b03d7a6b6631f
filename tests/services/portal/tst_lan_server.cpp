// The companion portal's server over real loopback connections: reply bytes, dispatch, the
// school's members on a reply, one press one post, and the address it listens on.

#include "LanServerFixture.h"

using namespace quellora;
using namespace quellora::test;

// Checks the portal's server mostly from outside: a test sends raw request bytes to m_port over a
// loopback socket and compares the reply that comes back, while the parser, the rights of a role,
// learner visibility and the school details are called directly. Where a test has a partner ending
// in _data, that partner fills a table and Qt runs the test once per row, fetching the columns by
// name. Signed-in requests carry a token that m_server issues for a user and a role. The press
// tests also read global counters that the test routes raise, so they can tell a route that ran
// again from an answer that was given again.
class LanServerTest : public LanServerTestBase {
    Q_OBJECT

private slots:
    // --- the exchange

    void repliesAreExactBytes_data() {
        // The column names must match the QFETCH names in the test of the same name, since Qt
        // looks them up by variable name while running.
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("reply");
        // This path needs a sign-in for other methods, but OPTIONS is answered before any token is
        // looked for, with an empty body.
        QTest::newRow("pre-flight, any path, no token") << getRequest("/api/students", QString(), "OPTIONS")
                                                        << expectedReply("HTTP/1.1 204 No Content", "");
        QTest::newRow("no token") << getRequest("/api/status")
                                  << expectedReply("HTTP/1.1 401 Unauthorized",
                                                   R"({"message":"Authentication required.","ok":false})");
        // Only a POST is the login. A GET on the same path is treated like any other API request,
        // so without a token it stops at 401 and never gets as far as the 404 that the same
        // request earns with a token in routesAndGates.
        QTest::newRow("login read with GET needs a token")
            << getRequest("/api/login")
            << expectedReply("HTTP/1.1 401 Unauthorized",
                             R"({"message":"Authentication required.","ok":false})");
    }

    void repliesAreExactBytes() {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        const RawReply got = rawExchange(m_port, {request});
        // The whole reply is compared, headers included, so a header added, dropped or moved in
        // the server fails here as surely as a changed body.
        QCOMPARE(got.bytes, reply);
        QVERIFY(got.closedByServer);
    }

    // What a route reads of a request: method and path as sent, query items decoded in full
    // with a plus staying a plus, the bearer token trimmed, the body after the first blank line.
    void requestsAreParsed() {
        // One request packs several cases. In the query, a%2Bb+c becomes a+b+c because the escape
        // turns into a plus and the bare plus is not read as a space, and %25x becomes %x after a
        // single decoding. The header name and the word bearer are matched whatever their case,
        // with extra spaces dropped around the token.
        const LanRequest request =
            parseLanRequest("post /api/student%2Ddetail?q=a%2Bb+c&name=%25x HTTP/1.1\r\nX-Noise: 1\r\n"
                            "AUTHORIZATION:  bearer   abc.def  \r\n\r\n{\"a\":1}\r\n\r\ntail");
        // The method keeps the case it was sent in; the parser does not raise it to capitals,
        // which is why dispatch can tell get from GET.
        QCOMPARE(request.method, QStringLiteral("post"));
        QCOMPARE(request.path, QStringLiteral("/api/student-detail"));
        QCOMPARE(request.queryValue(QStringLiteral("q")), QStringLiteral("a+b+c"));
        QCOMPARE(request.queryValue(QStringLiteral("name")), QStringLiteral("%x"));
        QCOMPARE(request.bearerToken, QStringLiteral("abc.def"));
        // Only the first blank line splits headers from body, so the second one stays inside the
        // body, and the text after it is what stops the whole from being JSON.
        QCOMPARE(request.body, QByteArray("{\"a\":1}\r\n\r\ntail"));
        QVERIFY(request.jsonBody().isEmpty()); // not one JSON document

        // Bare line feeds are enough for reading headers, and a request line without a path falls
        // back to the root. The body is different: it starts only after a blank line made of CRLF
        // pairs, so the braces here are not taken as one.
        const LanRequest bare = parseLanRequest("GET\nAuthorization: Bearer x\n\n{}");
        QCOMPARE(bare.path, QStringLiteral("/"));
        QCOMPARE(bare.bearerToken, QStringLiteral("x"));
        QVERIFY(bare.body.isEmpty());
    }

    // Anything outside "/api/" is the page, whatever it names; never a file.
    void pathsOutsideTheApiGetThePage_data() {
        // There is no reply column because all of these rows expect the same page with the same
        // status.
        QTest::addColumn<QByteArray>("request");
        QTest::newRow("root") << getRequest("/");
        QTest::newRow("climbing out") << getRequest("/../../etc/passwd");
        QTest::newRow("climbing out, encoded") << getRequest("/%2e%2e/%2e%2e/etc/passwd");
        // The API prefix is matched by exact case, so this is no status request and needs no
        // token.
        QTest::newRow("status in capitals") << getRequest("/API/status");
        QTest::newRow("post to root") << postRequest("/", "{}");
        QTest::newRow("broken escape") << getRequest("/%zz");
        QTest::newRow("empty request line") << QByteArray("\r\n\r\n");
        // The length is given because the data holds a zero byte, at which a plain C string would
        // end. It counts 4 leading bytes, 8 for the space and the word, and 4 for the line ends,
        // 16 in all.
        QTest::newRow("binary garbage") << QByteArray("\x01\xff\x00\x7f garbage\r\n\r\n", 16);
    }

    void pathsOutsideTheApiGetThePage() {
        QFETCH(QByteArray, request);
        const RawReply got = rawExchange(m_port, {request});
        QCOMPARE(got.statusLine(), QByteArray("HTTP/1.1 200 OK"));
        QVERIFY(got.bytes.contains("\r\nContent-Type: text/html; charset=utf-8\r\n"));
        QVERIFY(got.body().startsWith("<!DOCTYPE html>"));
        // A Unix password file has a line starting with this text, so finding it would mean that a
        // climbing path had reached the disk.
        QVERIFY(!got.body().contains("root:"));
    }

    // Dispatch order and the route table's gates: which status and body each caller gets.
    void routesAndGates_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<QByteArray>("request");
        QTest::addColumn<QByteArray>("statusLine");
        // An empty body in a row means it is not compared: the test checks bodies only for 403 and
        // 404, so rows expecting 200 or 400 pin the status alone.
        QTest::addColumn<QByteArray>("body");
        // Key order matters since bodies are compared as bytes. Here ok comes first, whereas the
        // 401 body in repliesAreExactBytes has message first.
        const QByteArray notFound = R"({"ok":false,"message":"Endpoint not found."})";
        const QByteArray store =
            R"({"ok":false,"message":"Storekeeper, Bursar, or Principal access required."})";
        const QByteArray marks =
            R"({"ok":false,"message":"Only Principals, Deans, or Teachers can record marks."})";
        const QByteArray principal = R"({"ok":false,"message":"Principal authorization required."})";
        const QByteArray staff = R"({"ok":false,"message":"Staff access required."})";
        // With a token the request passes the sign-in check and then finds no route for this path
        // under GET, hence 404 rather than 401.
        QTest::newRow("login with GET and a token")
            << "Teacher" << getRequest("/api/login") << QByteArray("HTTP/1.1 404 Not Found") << notFound;
        QTest::newRow("method word in lower case") << "Principal" << getRequest("/api/students", {}, "get")
                                                   << QByteArray("HTTP/1.1 404 Not Found") << notFound;
        QTest::newRow("unknown path")
            << "Principal" << getRequest("/api/nothing") << QByteArray("HTTP/1.1 404 Not Found") << notFound;
        QTest::newRow("status takes any method") << "Teacher" << getRequest("/api/status", {}, "DELETE")
                                                 << QByteArray("HTTP/1.1 200 OK") << QByteArray();
        // A storekeeper may use the store, so the refusal here comes from the method alone: the
        // path is known for POST but not for GET.
        QTest::newRow("store tx read by a storekeeper") << "Storekeeper" << getRequest("/api/store/tx")
                                                        << QByteArray("HTTP/1.1 404 Not Found") << notFound;
        QTest::newRow("store tx by a teacher") << "Teacher" << postRequest("/api/store/tx", "{}")
                                               << QByteArray("HTTP/1.1 403 Forbidden") << store;
        // The role is compared by exact case, so this caller is refused where Principal would
        // pass. callerFlags shows the same role holding no rights at all.
        QTest::newRow("principal in lower case") << "principal" << postRequest("/api/generate-duties", "{}")
                                                 << QByteArray("HTTP/1.1 403 Forbidden") << principal;
        QTest::newRow("dean generates duties") << "Academic Dean" << postRequest("/api/generate-duties", "{}")
                                               << QByteArray("HTTP/1.1 200 OK") << QByteArray();
        QTest::newRow("marks by a bursar") << "Bursar" << postRequest("/api/record-assessment", "{}")
                                           << QByteArray("HTTP/1.1 403 Forbidden") << marks;
        QTest::newRow("parent reads hardware")
            << "Parent:1" << getRequest("/api/hardware") << QByteArray("HTTP/1.1 403 Forbidden") << staff;
        // The right to manage the store does not bring staff access with it; callerFlags gives
        // this role the flag S without T.
        QTest::newRow("store role is no staff") << "Storekeeper" << postRequest("/api/projects", "{}")
                                                << QByteArray("HTTP/1.1 403 Forbidden") << staff;
        // Admitted, the route itself refuses the empty body.
        QTest::newRow("nurse is staff") << "School Nurse" << postRequest("/api/projects", "{}")
                                        << QByteArray("HTTP/1.1 400 Bad Request") << QByteArray();
        // The text after the colon is no number, so the caller holds neither a parent's learner
        // nor a staff right, yet a signed-in caller without rights still gets a 200 from this
        // path.
        QTest::newRow("parent of letters is nobody")
            << "Parent:abc" << getRequest("/api/tier2") << QByteArray("HTTP/1.1 200 OK") << QByteArray();
    }

    void routesAndGates() {
        QFETCH(QString, role);
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, statusLine);
        QFETCH(QByteArray, body);
        // The name returned here is the one the token is issued to, so the caller exists in the
        // database under the role that the row names.
        const QString user = addLearnerOrAccount(role);
        // Every built-in route answers as unknown until it is built; a gate refuses first.
        const QString token = m_server->issueSessionToken(user, role);
        QByteArray authorised = request;
        // Puts the Authorization header straight after the request line. The rows are built before
        // any token exists, so they cannot carry it themselves; the match is on the version text
        // and works for any method or path.
        authorised.replace(QByteArrayLiteral("HTTP/1.1\r\n"),
                           QByteArray("HTTP/1.1\r\nAuthorization: Bearer " + token.toLatin1() + "\r\n"));
        const RawReply got = rawExchange(m_port, {authorised});
        QCOMPARE(got.statusLine(), statusLine);
        if (statusLine.contains("403") || statusLine.contains("404")) QCOMPARE(got.body(), body);
    }

    void callerFlags_data() {
        QTest::addColumn<QString>("role");
        // Letters must be written in the order P, F, S, A, M, T, because the test builds its
        // string in that fixed order and compares the two as text.
        QTest::addColumn<QString>("flags"); // P principal, F finance, S store, A attendance, M marks, T staff
        QTest::addColumn<int>("parentId");
        QTest::newRow("principal") << "Principal"
                                   << "PFSAMT" << 0;
        QTest::newRow("dean") << "Academic Dean"
                              << "PFSAMT" << 0;
        QTest::newRow("lower-case principal") << "principal"
                                              << "" << 0;
        QTest::newRow("bursar") << "Bursar"
                                << "FST" << 0;
        QTest::newRow("accountant") << "Accountant"
                                    << "FST" << 0;
        QTest::newRow("teacher") << "Teacher"
                                 << "AMT" << 0;
        QTest::newRow("secretary") << "Secretary"
                                   << "AT" << 0;
        // Neither the leading word nor the capitals stop this role from being recognised, in
        // contrast to principal, which needs its exact spelling.
        QTest::newRow("matron") << "Head MATRON"
                                << "AT" << 0;
        QTest::newRow("storekeeper") << "Storekeeper"
                                     << "S" << 0;
        QTest::newRow("kitchen") << "kitchen manager"
                                 << "S" << 0;
        QTest::newRow("clerk") << "Clerk"
                               << "T" << 0;
        QTest::newRow("nurse") << "School Nurse"
                               << "T" << 0;
        QTest::newRow("transport") << "Transport Officer"
                                   << "T" << 0;
        QTest::newRow("boarding") << "boarding master"
                                  << "T" << 0;
        // Containing the word Principal is not enough: this role gets no principal rights and does
        // not even count as staff.
        QTest::newRow("deputy") << "Deputy Principal"
                                << "" << 0;
        QTest::newRow("parent") << "Parent:42"
                                << "" << 42;
        // Zero is the value for no learner, so this claim makes nobody a parent and is treated
        // like a malformed one.
        QTest::newRow("parent of zero") << "Parent:0"
                                        << "" << 0;
        QTest::newRow("parent of letters") << "Parent:abc"
                                           << "" << 0;
        // The number is above 2147483647, the largest 32-bit int. It must end as 0 and not wrap
        // round to some other learner's id.
        QTest::newRow("parent beyond int") << "Parent:99999999999"
                                           << "" << 0;
        QTest::newRow("parent in lower case") << "parent:4"
                                              << "" << 0;
    }

    void callerFlags() {
        QFETCH(QString, role);
        QFETCH(QString, flags);
        QFETCH(int, parentId);
        const LanCaller caller = LanCaller::fromClaims(QStringLiteral("someone"), role);
        const AccessPolicy::PortalRights &r = caller.rights;
        QString got;
        if (r.isPrincipal) got += u'P';
        if (r.canManageFinance) got += u'F';
        if (r.canManageStore) got += u'S';
        if (r.canTakeAttendance) got += u'A';
        if (r.canRecordMarks) got += u'M';
        if (r.isStaff) got += u'T';
        QCOMPARE(got, flags);
        QCOMPARE(r.parentStudentId, parentId);
        // Being a parent follows from the learner id alone, so a role that merely starts with
        // Parent does not qualify.
        QCOMPARE(r.isParent(), parentId > 0);
        // A valid parent claim is split: Parent:42 becomes the role Parent plus the id 42. Any
        // other claim, such as Parent:abc or Parent:0, keeps its role text unchanged.
        QCOMPARE(caller.user.role, parentId > 0 ? QStringLiteral("Parent") : role);
        // The claims hold a name and a role but no account id, so it stays 0 for whoever calls.
        QCOMPARE(caller.user.id, 0);
    }

    // Parents see their own and their siblings (the same guardian phone, whole, however it was
    // written), never a family whose phone ends in the same digits; teachers their
    // classes, whatever the letter case of their role; other staff everybody.
    void learnerVisibility() {
        // This number, the sibling's 0712345678 and the later 254712345678 are one phone in three
        // spellings: the country code 254 stands in place of the leading 0, and spaces, dashes and
        // the plus do not count.
        const int own = addLearner(QStringLiteral("ADM-1"), QStringLiteral("Grade 7"), QStringLiteral("East"),
                                   QStringLiteral("+254 712-345 678"));
        const int sibling = addLearner(QStringLiteral("ADM-2"), QStringLiteral("Grade 3"), QString(),
                                       QStringLiteral("0712345678"));
        const int stranger = addLearner(QStringLiteral("ADM-3"), QStringLiteral("Grade 7"),
                                        QStringLiteral("West"), QStringLiteral("0799000111"));
        // These five digits are also the end of the first learner's number, so a comparison by
        // ending alone would wrongly join the two families.
        const int shortPhone = addLearner(QStringLiteral("ADM-4"), QStringLiteral("Grade 7"),
                                          QStringLiteral("East"), QStringLiteral("45678"));
        // Shares the last six digits, 345678, with the first learner but differs before them,
        // which catches a comparison that looks at too short a tail.
        const int endsAlike = addLearner(QStringLiteral("ADM-5"), QStringLiteral("Grade 7"),
                                         QStringLiteral("East"), QStringLiteral("0799 345 678"));
        const int storedBefore = addLearner(QStringLiteral("ADM-6"), QStringLiteral("Grade 1"), QString(),
                                            QStringLiteral("254712345678"));
        // The teacher is bound to Grade 7 East only. That covers the first learner but neither the
        // one in Grade 7 West nor the sibling in Grade 3, so both grade and stream have to match.
        const QString error = addPortalTeacher(QStringLiteral("TSC-1"), QStringLiteral("Tom Kamau"),
                                               QStringLiteral("tkamau"), QStringLiteral("Grade 7 (East)"));
        QVERIFY2(error.isEmpty(), qPrintable(error));

        const DatabaseManager *db = DatabaseManager::instance();
        // Asks the server's own rule about a learner freshly read from the database. Both calls
        // return a result that must be unwrapped, and the caller is built from claims just as in
        // callerFlags.
        const auto sees = [db](const QString &user, const QString &role, int learnerId) {
            return SchoolLanServer::canAccessStudent(LanCaller::fromClaims(user, role),
                                                     db->fetchStudentById(learnerId).value())
                .value();
        };
        const QString parent = QStringLiteral("Parent:%1").arg(own);
        QVERIFY(sees(QStringLiteral("ADM-1"), parent, own));
        QVERIFY(sees(QStringLiteral("ADM-1"), parent, sibling));
        QVERIFY(!sees(QStringLiteral("ADM-1"), parent, stranger));
        QVERIFY(!sees(QStringLiteral("ADM-1"), parent, shortPhone));
        QVERIFY(!sees(QStringLiteral("ADM-1"), parent, endsAlike));
        QVERIFY(sees(QStringLiteral("ADM-1"), parent, storedBefore));
        // The same pair as two lines above but asked from the other family's side, since the rule
        // must refuse in both directions.
        QVERIFY(!sees(QStringLiteral("ADM-5"), QStringLiteral("Parent:%1").arg(endsAlike), own));
        // No learner has the id 0, and a lookup that finds nobody must end in a refusal, not in a
        // match on empty phones.
        QVERIFY(!sees(QStringLiteral("ADM-1"), parent, 0));
        for (const QString &role : {QStringLiteral("Teacher"), QStringLiteral("teacher")}) {
            QVERIFY(sees(QStringLiteral("tkamau"), role, own));
            QVERIFY(!sees(QStringLiteral("tkamau"), role, stranger));
            QVERIFY(!sees(QStringLiteral("tkamau"), role, sibling));
            // A teacher bound to no staff row reaches nobody.
            QVERIFY(!sees(QStringLiteral("nobody"), role, own));
        }
        // This learner is outside the teacher's class and the parent's family, so only the role
        // opens the record.
        QVERIFY(sees(QStringLiteral("bursar"), QStringLiteral("Bursar"), stranger));
    }

    void schoolInfoOnAFreshFile() {
        // The reply starts with a school name already in it to show that the stored value
        // overwrites what was there.
        QJsonObject reply{{QStringLiteral("school_name"), QStringLiteral("replaced")}};
        QVERIFY(SchoolLanServer::appendSchoolInfo(reply).value());
        QCOMPARE(reply.value(QStringLiteral("school_name")).toString(), QStringLiteral("Your School"));
        QCOMPARE(reply.value(QStringLiteral("campus_name")).toString(), QStringLiteral("Main Campus"));
        QCOMPARE(reply.value(QStringLiteral("current_term")).toString(), QStringLiteral("Term 1"));
        // The year is taken from the application's clock, and it is sent as text, not as a number.
        QCOMPARE(reply.value(QStringLiteral("academic_year")).toString(),
                 QString::number(Clock::currentDate().year()));
        QVERIFY(!reply.value(QStringLiteral("currency")).toString().isEmpty());
        // Five keys are expected, not six, because the name that was there beforehand is replaced
        // under the same key.
        QCOMPARE(reply.size(), 5);
    }

    // --- one press, one post

    // A writing request that carries the id of a press runs once for its caller, however often
    // it arrives and on whichever connection; the repeats get the first answer byte for byte.
    // Without an id, or from another caller, or after an answer that was no success, it runs
    // again.
    void pressIsAnsweredOnce_data() {
        // The test splits each entry at the bar, so a body must not contain one. An empty middle
        // part means that no id header is sent.
        QTest::addColumn<QList<QByteArray>>("presses"); // per request: "caller|id|body"
        QTest::addColumn<int>("runs");
        QTest::addColumn<QList<int>>("sameAsFirst"); // requests answered byte for byte as the first
        const QByteArray mark = R"({"score":75})";
        QTest::newRow("same id thrice")
            << QList<QByteArray>{"amina|p1|" + mark, "amina|p1|" + mark, "amina|p1|" + mark} << 1
            << QList<int>{1, 2};
        // The id may come in the header or as request_id in the body, and both name the same
        // press. Key order and spacing differ between these bodies, yet only caller and id decide,
        // so the route runs once.
        QTest::newRow("id in the body")
            << QList<QByteArray>{"amina||{\"score\":75,\"request_id\":\"p1\"}", "amina|p1|" + mark,
                                 "amina||{\"request_id\":\"p1\", \"score\": 75}"}
            << 1 << QList<int>{1, 2};
        // Both replies have the same bytes although the route ran twice, because equal input gives
        // an equal answer. Only the run count tells this apart from a kept answer.
        QTest::newRow("no id") << QList<QByteArray>{"amina||" + mark, "amina||" + mark} << 2 << QList<int>{1};
        QTest::newRow("two presses") << QList<QByteArray>{"amina|p1|" + mark, "amina|p2|" + mark} << 2
                                     << QList<int>{1};
        QTest::newRow("another caller's press")
            << QList<QByteArray>{"amina|p1|" + mark, "tom|p1|" + mark} << 2 << QList<int>{};
        // The score sent as text is refused and leaves nothing behind, so the second request runs
        // under the same id and the third gets that answer. One run is counted in total, and
        // neither later reply equals the first, which was the refusal.
        QTest::newRow("a refusal is not kept")
            << QList<QByteArray>{R"(amina|p1|{"score":"75"})", "amina|p1|" + mark, "amina|p1|" + mark} << 1
            << QList<int>{};
    }

    void pressIsAnsweredOnce() {
        QFETCH(QList<QByteArray>, presses);
        QFETCH(int, runs);
        QFETCH(QList<int>, sameAsFirst);
        const QByteArray mark = R"({"score":75})";
        addAccount(QStringLiteral("amina"), QStringLiteral("Teacher"));
        addAccount(QStringLiteral("tom"), QStringLiteral("Teacher"));
        QList<RawReply> replies;
        // One session per caller, as each phone signs in once; its presses are its account's.
        QHash<QByteArray, QString> sessions;
        for (const QByteArray &press : std::as_const(presses)) {
            const QList<QByteArray> parts = press.split('|');
            // Looking up a new caller inserts an empty token, and the reference lets the next
            // lines fill it in place. An empty token therefore means that this caller has not
            // signed in yet.
            QString &token = sessions[parts.value(0)];
            if (token.isEmpty())
                token = m_server->issueSessionToken(QString::fromLatin1(parts.value(0)),
                                                    QStringLiteral("Teacher"));
            QByteArray request = postRequest("/api/record-assessment", parts.value(2), token);
            // The header is slipped in ahead of Content-Type, which postRequest has to write for
            // this to work; without that text the replacement would do nothing and the request
            // would go out with no id.
            if (!parts.value(1).isEmpty())
                request.replace("Content-Type:",
                                QByteArray("X-Request-Id: " + parts.value(1) + "\r\nContent-Type:"));
            replies.append(rawExchange(m_port, {request}));
        }
        QCOMPARE(g_routeRuns, runs);
        // The audit log must agree with the run count, so a repeat that is answered from the kept
        // reply leaves no second entry.
        QCOMPARE(auditCount(QStringLiteral("PORTAL_TEST_WRITE")), runs);
        for (int i : std::as_const(sameAsFirst))
            QCOMPARE(replies.at(i).bytes, replies.first().bytes);
        // An id no page makes is refused, before anything runs.
        const QByteArray tooLong =
            postRequest("/api/record-assessment", mark,
                        m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Teacher")))
                .replace("Content-Type:",
                         QByteArray("X-Request-Id: " + QByteArray(129, 'x') + "\r\nContent-Type:"));
        // The id sent has 129 characters, one more than the limit of 128.
        const RawReply refused = rawExchange(m_port, {tooLong});
        QCOMPARE(refused.statusLine(), QByteArray("HTTP/1.1 400 Bad Request"));
        QCOMPARE(refused.body(), lanFailure(QStringLiteral("The request id is longer than 128 characters.")));
        // The count still has the row's value, which shows that the refusal came before the route
        // was entered.
        QCOMPARE(g_routeRuns, runs);
    }

    // The press arriving again (from another session of its account: a session's own requests
    // wait for one another) while its first arrival is still being answered (its route waits, as
    // one sending a message does) gets that answer when it comes, and the route runs once.
    void pressRepeatedWhileAnsweredRunsOnce() {
        QVERIFY(setLanRouteHandler("/api/send-digest", "POST", repeatingRoute));
        // QCOMPARE and QVERIFY leave the function when they fail, so the usual handler is put back
        // by a guard; otherwise a failure here would leave the replaced route in place for the
        // tests that follow.
        const auto restore =
            qScopeGuard([] { setLanRouteHandler("/api/send-digest", "POST", waitingRoute); });
        addAccount(QStringLiteral("amina"), QStringLiteral("Principal"));
        g_innerToken = m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Principal"));
        // Builds the same press for whichever session it is given: the id stays p1 and only the
        // token changes, so the requests belong to one account but to separate sessions.
        const auto press = [](const QString &token) {
            return postRequest("/api/send-digest", "{}", token)
                .replace("Content-Type:", "X-Request-Id: p1\r\nContent-Type:");
        };
        // The repeat and the counters have to be ready before the first exchange starts, because
        // the replaced route does its work while that exchange is still open.
        g_repeat = press(m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Principal")));
        g_repeatRuns = 0;
        g_repeatReply.clear();
        const RawReply first = rawExchange(
            m_port,
            {press(m_server->issueSessionToken(QStringLiteral("amina"), QStringLiteral("Principal")))});
        QCOMPARE(g_repeatRuns, 1);
        QCOMPARE(first.statusLine(), QByteArray("HTTP/1.1 200 OK"));
        QCOMPARE(first.body(), QByteArray(R"({"ok":true,"run":1})"));
        // The repeat's answer may arrive after the first exchange has returned, so this keeps the
        // event loop turning until it is there or the time is up.
        QTRY_VERIFY_WITH_TIMEOUT(!g_repeatReply.isEmpty(), kEventWaitMs);
        QCOMPARE(g_repeatReply, first.bytes);
        // Checked a second time because the earlier check was made before the repeat was known to
        // be answered, and a late run would have slipped past it.
        QCOMPARE(g_repeatRuns, 1);
    }

    // --- start-up

    void takenPortFallsBackToOneTheSystemGives() {
        // Port 0 lets the system pick a free port. The holder keeps it open for the whole test, so
        // the server is certain to find it taken.
        QTcpServer holder;
        QVERIFY(holder.listen(QHostAddress::LocalHost, 0));
        // The server is already running at this point, and a start on a running server does
        // nothing, so it must be stopped before the fallback can be tried.
        m_server->stop();
        QVERIFY(!m_server->isRunning());
        QVERIFY(m_server->start(holder.serverPort()));
        QVERIFY(m_server->port() != holder.serverPort());
        // The address shown to users is the machine's address on the local network, not the
        // loopback one, and it carries the port really in use instead of the one asked for.
        QCOMPARE(m_server->portalUrl(),
                 QStringLiteral("http://%1:%2/").arg(lanIPv4Address()).arg(m_server->port()));
        QVERIFY(m_server->start(holder.serverPort())); // a second start changes nothing
        // The port has changed, so the shared member must follow it before the next exchange,
        // which would otherwise knock at the old one.
        m_port = m_server->port();
        QCOMPARE(rawExchange(m_port, {getRequest("/")}).statusLine(), QByteArray("HTTP/1.1 200 OK"));

        // Only the choice of address is tested here, without starting a server on it. The switch
        // ends on loopback only, so the listening address stays within this machine.
        setLoopbackOnly(false);
        QCOMPARE(portalListenAddress(), QHostAddress(QHostAddress::Any));
        setLoopbackOnly(true);
        QCOMPARE(portalListenAddress(), QHostAddress(QHostAddress::LocalHost));
    }
};

// Supplies the main function that runs the private slots as tests. The class is declared in a
// source file, not in a header, so its generated moc code has to be included below it.
QTEST_MAIN(LanServerTest)
#include "tst_lan_server.moc"
