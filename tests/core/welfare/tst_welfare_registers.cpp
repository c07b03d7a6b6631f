/*
 * Drives the sickbay, discipline and certificate registers through DatabaseManager and checks the
 * stored rows, the audit entries, the refusals, the paging and what a signed-in teacher may see.
 * Small builders make sparse records, and recording() wraps each in a callable, so one test body
 * can run against three different writers. The paging tests insert bulk rows by SQL, because they
 * need row counts and values that the writers would be slow or unwilling to produce. The
 * visibility tests fill a school with two learners, sign a user in afterwards, and compare one
 * text line per register with an expected list. The helpers use QVERIFY, which leaves only the
 * helper, so callers that go on to depend on the filled data ask QTest::currentTestFailed() first.
 */
#include "../finance/FinanceSchoolTest.h"
#include "WelfareFixture.h"
#include "core/gatepasses/GatePassRecords.h"
#include "core/gatepasses/GatePassStore.h"
#include "core/welfare/WelfareRecords.h"
#include "support/AuditChain.h"
#include "support/EngineSentence.h"
#include "support/UnreadableColumn.h"

#include <QTest>

#include <functional>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// One recording through the front, with the record's learner set to learner.
using Recording = std::function<bool(int learner, QString *error)>;

// Sets only the learner and the symptoms; everything else stays as the record type starts out, so
// a test can see what the writer fills in.
SickbayVisitRecord visit(int learner, const QString &symptoms) {
    SickbayVisitRecord r;
    r.student_id = learner;
    r.symptoms = symptoms;
    return r;
}

// Severity and category default to null strings, which stand for "nothing chosen" and let the
// writer supply its own values.
DisciplineCaseRecord disciplineCase(int learner, const QString &description,
                                    const QString &severity = QString(),
                                    const QString &category = QString()) {
    DisciplineCaseRecord r;
    r.student_id = learner;
    r.description = description;
    r.severity = severity;
    r.category = category;
    // Cleared explicitly, whatever the record type starts with, so the status in the stored row
    // comes from the writer: the tests expect "Open".
    r.status = QString();
    return r;
}

// Type, serial, date and issuer are left alone, so the register's own defaults show up in the
// stored row.
CertificateCollectionRecord collection(int learner, const QString &collector) {
    CertificateCollectionRecord r;
    r.student_id = learner;
    r.collected_by = collector;
    return r;
}

// The record kept through its register's writer, for whichever learner the row names.
Recording recording(SickbayVisitRecord r) {
    // The lambda holds its own copy of the record, so it outlives the local variables of the data
    // function that built it. It must be mutable because each call writes the learner into that
    // copy.
    return [r](int learner, QString *error) mutable {
        r.student_id = learner;
        return DatabaseManager::instance()->recordSickbayVisit(r, error);
    };
}

// Overloaded on the record type: a data row just writes recording(x) and the compiler picks the
// matching writer.
Recording recording(DisciplineCaseRecord r) {
    return [r](int learner, QString *error) mutable {
        r.student_id = learner;
        return DatabaseManager::instance()->recordDisciplineCase(r, error);
    };
}

Recording recording(CertificateCollectionRecord r) {
    return [r](int learner, QString *error) mutable {
        r.student_id = learner;
        return DatabaseManager::instance()->recordCertificateCollection(r, error);
    };
}

// Also proves that learner ids run 1, 2, 3 and so on, which lets the tests use bare numbers as
// ids. Numbers are padded to two digits, so learner 5 is ADM-05 and learner 12 is ADM-12.
void fillLearners(int count) {
    for (int i = 1; i <= count; ++i)
        QVERIFY(addLearner(u"ADM-%1"_s.arg(i, 2, 10, QLatin1Char('0')), u"Learner %1"_s.arg(i)) == i);
}

// The rows of a register read whole or a page of it.
template <typename Record> QList<Record> rowsOf(const QList<Record> &rows) {
    // Chosen for plain lists. The page overload drops out for them, because its return type needs
    // a member called rows, which QList does not have.
    return rows;
}
// The trailing return type both names the list type and limits this overload to types with a rows
// member.
template <typename Page> auto rowsOf(const Page &page) -> decltype(page.rows) {
    return page.rows;
}

// "<register>: <the admission numbers it lists, sorted>", or "<register>: unread".
template <typename Rows> QString listed(const char *name, const Fetched<Rows> &read) {
    // A failed read gets its own word, so it cannot pass for a register that was read and came
    // back empty, which gives "<register>: " with nothing after it.
    if (!read.ok()) return u"%1: unread"_s.arg(QLatin1String(name));
    QStringList numbers;
    for (const auto &row : rowsOf(read.value()))
        numbers << row.admission_no;
    // A learner may have several rows and each register has its own order. Removing repeats and
    // sorting leaves just the set of learners, so one expected text fits all the registers.
    numbers.removeDuplicates();
    numbers.sort();
    return u"%1: %2"_s.arg(QLatin1String(name), numbers.join(u' '));
}

// Every register of learners' rows the welfare tabs, the gate and the portal list, read as the
// signed-in user.
QStringList everyLearnerRegister() {
    DatabaseManager *dbm = DatabaseManager::instance();
    // Learner 0 asks for the whole school, and the pages start at row 0 with room for 50, far more
    // than the two learners these tests fill in. The order and names here must match
    // everyRegisterListing, since the two lists are compared item by item.
    return {listed("sickbay", dbm->fetchSickbayVisits(0)),
            listed("sickbay page", dbm->fetchSickbayVisitPage(QString(), {0, 50})),
            listed("discipline", dbm->fetchDisciplineRecords(0)),
            listed("discipline page", dbm->fetchDisciplineCasePage(QString(), {0, 50})),
            listed("certificates", dbm->fetchCertificateCollections(0)),
            listed("beds", dbm->fetchDormAllocations()),
            listed("buses", dbm->fetchTransportAllocations()),
            listed("wallets", dbm->fetchPocketMoneyBalances()),
            listed("pocket money", dbm->fetchPocketMoneyLedger(0)),
            listed("clubs", dbm->fetchClubMemberships(0, 0)),
            listed("gate passes", dbm->fetchGatePasses(QString(), QString())),
            listed("gate pass page", dbm->gatePasses().fetchGatePassPage(QString(), QString(), {0, 50}))};
}

// Each register with the same admission numbers (or "unread").
QStringList everyRegisterListing(const QString &numbers) {
    // Adding a register means adding its name here and its read in everyLearnerRegister, at the
    // same position. Empty numbers give "sickbay: " with the trailing space, just as listed() does
    // for an empty register.
    QStringList lists;
    for (const char *name :
         {"sickbay", "sickbay page", "discipline", "discipline page", "certificates", "beds", "buses",
          "wallets", "pocket money", "clubs", "gate passes", "gate pass page"})
        lists << u"%1: %2"_s.arg(QLatin1String(name), numbers);
    return lists;
}

// A row in every register of learners' rows for the learner, kept as nobody in particular.
void recordEverywhere(int learner) {
    // Needs a dormitory, a transport route and a club saved beforehand, because first() below
    // requires a list that is not empty. Any failed check returns from here at once and leaves the
    // remaining registers without a row.
    DatabaseManager *dbm = DatabaseManager::instance();
    QString error;
    QVERIFY2(dbm->recordSickbayVisit(visit(learner, u"Headache"_s), &error), qPrintable(error));
    QVERIFY2(dbm->recordDisciplineCase(disciplineCase(learner, u"Late to class"_s), &error),
             qPrintable(error));
    QVERIFY2(dbm->recordCertificateCollection(collection(learner, u"A Parent"_s), &error), qPrintable(error));
    // The bed label carries the learner's id, B1 or B5, so two learners put in the same house do
    // not ask for the same bed.
    QVERIFY2(dbm->allocateDormitory(learner, dbm->fetchDormitories().value().first().id, u"C1"_s,
                                    u"B%1"_s.arg(learner), &error),
             qPrintable(error));
    QVERIFY2(dbm->allocateTransport(learner, dbm->fetchTransportRoutes().value().first().id, u"Both Ways"_s,
                                    u"Gate B"_s, &error),
             qPrintable(error));
    QVERIFY2(
        dbm->addClubMembership(learner, dbm->fetchClubs().value().first().id, u"Member"_s, QString(), &error),
        qPrintable(error));
    PocketMoneyTxRecord deposit;
    deposit.student_id = learner;
    deposit.tx_type = u"DEPOSIT"_s;
    // 50000 cents is 500.00 in whole currency units.
    deposit.amount = Money::fromCents(50000);
    QVERIFY2(dbm->recordPocketMoney(deposit, nullptr, &error), qPrintable(error));
    // A gate pass carries its own copy of the learner's number, name and class, so these are read
    // back from the register. The learner must therefore be in the intended class before this
    // runs.
    const StudentRecord who = dbm->fetchStudentById(learner).value();
    GatePassRecord pass;
    pass.student_id = learner;
    pass.admission_no = who.admission_no;
    pass.student_name = who.full_name;
    pass.grade_level = who.grade_level;
    pass.stream = who.stream;
    pass.pass_type = u"Day Exeat"_s;
    pass.reason = u"Medical appointment"_s;
    pass.authorized_by = u"Deputy Principal"_s;
    pass.departure_time = u"2026-03-14 09:00"_s;
    pass.expected_return_time = u"2026-03-14 17:00"_s;
    pass.status = u"ACTIVE"_s;
    QVERIFY2(dbm->saveGatePass(pass, &error), qPrintable(error));
}

} // namespace

// Lets a test data column hold the function type and QFETCH take it out again. The macro must
// stand at global scope, so it comes after the anonymous namespace closes, and before the data
// functions that use it.
Q_DECLARE_METATYPE(Recording)

class WelfareRegistersTest : public FinanceSchoolTest {
    Q_OBJECT

    void fillSchool() override { fillLearners(12); }

private slots:
    // What each register stores for a sparse record, and the entry it writes: defaults fill
    // the row, while a discipline or certificate entry names the caller's texts as given.
    void recordingsAreCompletedAndAudited_data() {
        // The learner is a column of its own: the records are built with learner 0 and get the
        // real id only when the test body calls the recording.
        QTest::addColumn<Recording>("record");
        QTest::addColumn<int>("learner");
        QTest::addColumn<QString>("signedIn");
        QTest::addColumn<QString>("select");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("audit");
        // The column order here fixes the order of the fields in the stored texts, which are
        // joined with "|". Two bars with nothing between them mean an empty column.
        const QString sickbay =
            u"SELECT student_id, visit_date, symptoms, diagnosis, treatment_given, "
            "referred_hospital, parent_notified, recorded_by, status FROM sickbay_visits"_s;
        const QString discipline =
            u"SELECT student_id, incident_date, category, severity, description, "
            "action_taken, parent_summoned, status, recorded_by FROM discipline_records"_s;
        const QString certificates =
            u"SELECT student_id, cert_type, cert_serial_no, collected_by, "
            "collector_id_no, collection_date, issued_by FROM certificate_collections"_s;

        // The visit gives no date, recorder or status, so the row shows the fallbacks: 2026-03-01,
        // "School Nurse / Matron" and "Treated". The blanks around the symptoms are gone from both
        // the row and the audit entry.
        QTest::newRow("visit, nobody signed in")
            << recording(visit(0, u"  Fever, headache "_s)) << 3 << QString() << sickbay
            << u"3|2026-03-01|Fever, headache|||0|0|School Nurse / Matron|Treated"_s
            << u"SICKBAY_VISIT|Student #3 treated: Fever, headache"_s;
        // Date and status are given here and must survive, while the recorder is left out and
        // becomes the signed-in user's full name.
        SickbayVisitRecord referred = visit(0, u"Sprained ankle"_s);
        referred.visit_date = u"2026-02-27"_s;
        referred.referred_hospital = true;
        referred.status = u"Referred"_s;
        QTest::newRow("visit, signed-in nurse")
            << recording(referred) << 3 << u"Nurse Wanjiku"_s << sickbay
            << u"3|2026-02-27|Sprained ankle|||1|0|Nurse Wanjiku|Referred"_s
            << u"SICKBAY_VISIT|Student #3 treated: Sprained ankle"_s;
        // A recorder made of blanks counts as given, so the signed-in nurse does not replace it.
        // It is then trimmed and stored empty, which is the gap before "Treated".
        SickbayVisitRecord blankRecorder = visit(0, u"Cough"_s);
        blankRecorder.recorded_by = u"   "_s;
        blankRecorder.parent_notified = true;
        QTest::newRow("visit, recorder of blanks")
            << recording(blankRecorder) << 3 << u"Nurse Wanjiku"_s << sickbay
            << u"3|2026-03-01|Cough|||0|1||Treated"_s << u"SICKBAY_VISIT|Student #3 treated: Cough"_s;
        // The row gets "Conduct", "Minor" and "Open", but the entry is built from the caller's
        // empty texts and reads "(): ", with a trailing space that belongs to the expected value.
        QTest::newRow("case with nothing chosen")
            << recording(disciplineCase(0, u"Left class"_s)) << 12 << QString() << discipline
            << u"12|2026-03-01|Conduct|Minor|Left class||0|Open|Deputy Principal"_s
            << u"DISCIPLINE_CASE|Student #12 (): "_s;
        // Description and action are stored trimmed, so " Suspension " becomes "Suspension"; the
        // category and severity given here replace the defaults.
        DisciplineCaseRecord fight = disciplineCase(0, u" Fight at lunch "_s, u"Major"_s, u"Peer Conflict"_s);
        fight.parent_summoned = true;
        fight.action_taken = u" Suspension "_s;
        QTest::newRow("case with severity and category")
            << recording(fight) << 7 << u"Mr. Kiprop"_s << discipline
            << u"7|2026-03-01|Peer Conflict|Major|Fight at lunch|Suspension|1|Open|Mr. Kiprop"_s
            << u"DISCIPLINE_CASE|Student #7 (Major): Peer Conflict"_s;
        // The row stores the default type and the trimmed collector. The entry uses the texts as
        // they came: the two spaces after "#3" surround an empty type, the brackets hold an empty
        // serial, and the blanks around the name remain.
        CertificateCollectionRecord noSerial = collection(0, u" Mary Njeri "_s);
        noSerial.collector_id_no = u"23456789"_s;
        QTest::newRow("certificate without serial")
            << recording(noSerial) << 3 << u"Mrs. Otieno"_s << certificates
            << u"3|KCSE Certificate||Mary Njeri|23456789|2026-03-01|Mrs. Otieno"_s
            << u"CERT_ISSUED|Student #3  () collected by  Mary Njeri  (ID 23456789)"_s;
        // With nobody signed in the issuer falls back to "Principal". The serial is trimmed in the
        // row, but its blanks still show inside the brackets of the entry.
        CertificateCollectionRecord leaving = collection(0, u"John Mwangi"_s);
        leaving.cert_type = u"School Leaving Certificate"_s;
        leaving.cert_serial_no = u" SLC-0042 "_s;
        leaving.collection_date = u"2026-01-15"_s;
        QTest::newRow("certificate, nobody signed in")
            << recording(leaving) << 3 << QString() << certificates
            << u"3|School Leaving Certificate|SLC-0042|John Mwangi||2026-01-15|Principal"_s
            << u"CERT_ISSUED|Student #3 School Leaving Certificate ( SLC-0042 ) collected by John Mwangi (ID )"_s;
    }
    void recordingsAreCompletedAndAudited() {
        QFETCH(Recording, record);
        QFETCH(int, learner);
        QFETCH(QString, signedIn);
        QFETCH(QString, select);
        QFETCH(QString, stored);
        QFETCH(QString, audit);
        // A null name marks the rows where nobody signs in; no user is set for them, and the
        // writer must fall back on its fixed titles.
        if (!signedIn.isNull())
            DatabaseManager::instance()->setCurrentUser(userWith(u"Admin"_s, u"staff"_s, signedIn));
        QString error;
        QVERIFY2(record(learner, &error), qPrintable(error));
        // Comparing with a list of one also proves that the recording added a single row to a
        // register that was empty.
        QCOMPARE(queryRows(select), QStringList{stored});
        // Only the first two fields, the action and its details, are compared; whatever follows
        // them in the entry is left out.
        QCOMPARE(lastAuditEntry().section(u'|', 0, 1), audit);
        QVERIFY(auditChainIntact());
    }

    // Refusals come before the database is touched; a learner the register does not hold is
    // refused by the database. Either way no row and no entry.
    void refusedRecordingLeavesNothing_data() {
        QTest::addColumn<Recording>("record");
        QTest::addColumn<int>("learner");
        QTest::addColumn<QString>("reason");
        // Built once and used in several rows, since the learner is passed at the call and the
        // record inside needs no change.
        const Recording sick = recording(visit(0, u"Fever"_s));
        // A line break between blanks is whitespace too, so this must be refused just like an
        // empty text.
        const Recording blankSymptoms = recording(visit(0, u" \n "_s));
        const Recording incident = recording(disciplineCase(0, u"Late"_s));
        const Recording blankIncident = recording(disciplineCase(0, u"  "_s));
        const Recording collect = recording(collection(0, u"Mary"_s));
        const Recording noCollector = recording(collection(0, u" "_s));
        const QString sickText = u"Learner and presenting symptoms are required."_s;
        const QString caseText = u"Learner and incident description are required."_s;
        const QString certText = u"Learner and collector full name are required."_s;
        // The engine's own wording. The test body runs it through sentenceForEngineWords to get
        // the text to look for in the error.
        const QString unknown = u"FOREIGN KEY constraint failed"_s;
        QTest::newRow("visit, no learner") << sick << 0 << sickText;
        QTest::newRow("visit, blank symptoms") << blankSymptoms << 3 << sickText;
        // The school is filled with learners 1 to 12, so 99 passes the writer's check for a
        // learner and fails only at the foreign key.
        QTest::newRow("visit, unknown learner") << sick << 99 << unknown;
        // A negative id counts as no learner, the same as 0, and gives the register's own sentence
        // rather than the engine's.
        QTest::newRow("case, no learner") << incident << -1 << caseText;
        QTest::newRow("case, blank description") << blankIncident << 3 << caseText;
        QTest::newRow("case, unknown learner") << incident << 99 << unknown;
        QTest::newRow("certificate, no learner") << collect << 0 << certText;
        QTest::newRow("certificate, no collector") << noCollector << 3 << certText;
        QTest::newRow("certificate, unknown learner") << collect << 99 << unknown;
    }
    void refusedRecordingLeavesNothing() {
        QFETCH(Recording, record);
        QFETCH(int, learner);
        QFETCH(QString, reason);
        // The audit log is dumped along with the registers, so a refusal that still wrote an entry
        // would be noticed.
        const QStringList tables = {u"sickbay_visits"_s, u"discipline_records"_s,
                                    u"certificate_collections"_s, u"audit_logs"_s};
        const QString before = dumpTables(m_school->db(), tables);
        QString error;
        QVERIFY(!record(learner, &error));
        // Looks for the reason inside the error rather than comparing the whole, so extra words
        // around it do not matter.
        QVERIFY2(error.contains(sentenceForEngineWords(reason)), qPrintable(error));
        QCOMPARE(dumpTables(m_school->db(), tables), before);
    }

    // Follows one case through its statuses, checking the stored text after each step, then tries
    // the same status words on new cases.
    void disciplineStatusChanges() {
        DatabaseManager *dbm = DatabaseManager::instance();
        DisciplineCaseRecord r = disciplineCase(4, u"Truancy"_s);
        r.action_taken = u"Warning letter"_s;
        QVERIFY(dbm->recordDisciplineCase(r));
        // value(0) gives a default record if the list is empty, so a missing row shows up as a
        // failed comparison later and not as an out-of-range access.
        const int id = dbm->fetchDisciplineRecords(4).value().value(0).id;
        // Counted after the case was recorded, so the entry for the recording is already included
        // and only the status changes are measured.
        const int entries = rowCount(u"audit_logs"_s);
        const auto stored = [] {
            return queryRows(u"SELECT status, action_taken FROM discipline_records"_s);
        };

        // The status is trimmed. An action of blanks means "leave it", so "Warning letter" stays;
        // the next call gives a real text and replaces it.
        QVERIFY(dbm->updateDisciplineStatus(id, u" Under Review "_s, u"   "_s));
        QCOMPARE(stored(), QStringList{u"Under Review|Warning letter"_s});
        QVERIFY(dbm->updateDisciplineStatus(id, u"Resolved"_s, u"Guidance & Counseling Session"_s));
        QCOMPARE(stored(), QStringList{u"Resolved|Guidance & Counseling Session"_s});
        // A status the register does not offer, or none, would file the case under no filter.
        for (const QString &other : {QString(), u"Expelled"_s}) {
            QString refusal;
            // The id is valid here, so the refusal can only come from the status, and the row must
            // keep what the last accepted change left.
            QVERIFY(!dbm->updateDisciplineStatus(id, other, QString(), &refusal));
            QVERIFY2(
                refusal.startsWith(u"The case status must be Open, Under Review, Suspended or Resolved"_s),
                qPrintable(refusal));
            QCOMPARE(stored(), QStringList{u"Resolved|Guidance & Counseling Session"_s});
        }
        // The words match in any letter case, but the row takes the register's spelling, "Under
        // Review". That matters because the page filter compares statuses exactly.
        QVERIFY(dbm->updateDisciplineStatus(id, u"under review"_s, QString()));
        QCOMPARE(stored(), QStringList{u"Under Review|Guidance & Counseling Session"_s});
        // An id that no case has is not an error: the call returns true and changes nothing.
        QVERIFY(dbm->updateDisciplineStatus(id + 50, u"Open"_s, QString()));
        QCOMPARE(stored(), QStringList{u"Under Review|Guidance & Counseling Session"_s});
        // None of the changes above, accepted or not, wrote an audit entry. This must be checked
        // before the next case is recorded, since a recording does write one.
        QCOMPARE(rowCount(u"audit_logs"_s), entries);

        // A new case holds the same words: one the register does not offer is not filed.
        DisciplineCaseRecord closed = disciplineCase(4, u"Bullying"_s);
        closed.status = u"Closed"_s;
        QString refusal;
        QVERIFY(!dbm->recordDisciplineCase(closed, &refusal));
        QCOMPARE(refusal,
                 u"The case status must be Open, Under Review, Suspended or Resolved, not \"Closed\"."_s);
        // Trimmed and matched in any letter case, as in a status change, so " suspended " is filed
        // as "Suspended".
        closed.status = u" suspended "_s;
        QVERIFY(dbm->recordDisciplineCase(closed));
        // Two rows and not three: the refused "Closed" case left nothing behind.
        QCOMPARE(queryRows(u"SELECT status FROM discipline_records ORDER BY id"_s),
                 (QStringList{u"Under Review"_s, u"Suspended"_s}));
    }

    // Newest first, at most 200, for one learner or for the school, with the learner joined in.
    void listsAreNewestFirstAndCapped() {
        DatabaseManager *dbm = DatabaseManager::instance();
        // Inserts 250 visits straight into the table in one statement. They share one date, so
        // their order among themselves has to come from the order of insertion.
        QVERIFY(exec(m_school->db(),
                     u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250) "
                     "INSERT INTO sickbay_visits (student_id, visit_date, symptoms) SELECT 5, "
                     "'2026-02-01', 'visit ' || i FROM n"_s));
        QVERIFY(dbm->recordSickbayVisit(visit(6, u"Rash"_s)));
        QVERIFY(dbm->recordSickbayVisit(visit(5, u"Malaria"_s)));

        const QList<SickbayVisitRecord> fifth = dbm->fetchSickbayVisits(5).value();
        // Learner 5 has 251 visits and the cap keeps 200: "Malaria" first, then 199 old ones from
        // "visit 250" down to "visit 52".
        QCOMPARE(fifth.size(), 200);
        QCOMPARE(fifth.first().symptoms, u"Malaria"_s);
        QCOMPARE(fifth.at(1).symptoms, u"visit 250"_s);
        QCOMPARE(fifth.last().symptoms, u"visit 52"_s);
        QCOMPARE(fifth.first().admission_no, u"ADM-05"_s);
        QCOMPARE(fifth.first().student_name, u"Learner 5"_s);
        QCOMPARE(fifth.first().grade_level, u"Grade 7"_s);
        const QList<SickbayVisitRecord> all = dbm->fetchSickbayVisits(0).value();
        QCOMPARE(all.size(), 200);
        // Both new visits fall on the same day, so the later "Malaria" comes first and learner 6's
        // "Rash" second, ahead of all the old visits.
        QCOMPARE(all.at(1).symptoms, u"Rash"_s);

        QVERIFY(dbm->recordDisciplineCase(disciplineCase(8, u"First"_s)));
        QVERIFY(dbm->recordDisciplineCase(disciplineCase(9, u"Second"_s, u"Critical"_s)));
        QVERIFY(dbm->recordDisciplineCase(disciplineCase(8, u"Third"_s)));
        QStringList cases;
        // Any learner id below 1 reads the whole school: -1 here, 0 for the other registers.
        for (const DisciplineCaseRecord &c : dbm->fetchDisciplineRecords(-1).value())
            cases << c.description + u'/' + c.admission_no + u'/' + c.severity;
        QCOMPARE(cases, (QStringList{u"Third/ADM-08/Minor"_s, u"Second/ADM-09/Critical"_s,
                                     u"First/ADM-08/Minor"_s}));
        QCOMPARE(dbm->fetchDisciplineRecords(9).value().size(), 1);

        QVERIFY(dbm->recordCertificateCollection(collection(10, u"Mary"_s)));
        QVERIFY(dbm->recordCertificateCollection(collection(11, u"Peter"_s)));
        QStringList collectors;
        for (const CertificateCollectionRecord &c : dbm->fetchCertificateCollections(0).value())
            collectors << c.collected_by + u'/' + c.student_name;
        QCOMPARE(collectors, (QStringList{u"Peter/Learner 11"_s, u"Mary/Learner 10"_s}));
        QCOMPARE(dbm->fetchCertificateCollections(11).value().size(), 1);
        // Learner 12 exists but has collected nothing, which is a good read of an empty list.
        QCOMPARE(dbm->fetchCertificateCollections(12).value().size(), 0);
    }

    // The sickbay log a page at a time: the total and the summary's counts cover every visit
    // that passes the search, the rows only the page asked for, newest first; the search
    // matches the learner's name and admission number and the visit's texts in any case.
    void sickbayPages_data() {
        // Total, today and referred are the same for a search whatever the offset; only the rows
        // column depends on the page. Its first text is the row count, followed by the first and
        // the last row.
        QTest::addColumn<QString>("search");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("today");
        QTest::addColumn<int>("referred");
        QTest::addColumn<QStringList>("rows");
        // 250 old visits of learner 5 ("visit i", malaria every 50th, referred every 25th),
        // then two of learner 6 today; a page is 100 rows.
        QTest::newRow("first page") << QString() << 0 << 252 << 2 << 11
                                    << QStringList{u"100 rows"_s, u"Fever/ADM-06"_s, u"visit 153/ADM-05"_s};
        // From row 200 of 252 there are 52 left, "visit 52" down to "visit 1". Referred is 11 on
        // both pages: ten old visits, since 250 / 25 = 10, and one of today's two.
        QTest::newRow("last page") << QString() << 200 << 252 << 2 << 11
                                   << QStringList{u"52 rows"_s, u"visit 52/ADM-05"_s, u"visit 1/ADM-05"_s};
        QTest::newRow("beyond the last page")
            << QString() << 300 << 252 << 2 << 11 << QStringList{u"0 rows"_s};
        // The search is trimmed, and matches inside a text, so "suspected MALARIA" is found. Five
        // old visits (50, 100, 150, 200, 250) and today's two make 7; those five are also
        // multiples of 25, so with one of today's the referred count is 6.
        QTest::newRow("diagnosis in another case")
            << u" mAlArIa "_s << 0 << 7 << 2 << 6
            << QStringList{u"7 rows"_s, u"Fever/ADM-06"_s, u"visit 50/ADM-05"_s};
        QTest::newRow("learner's name") << u"learner 6"_s << 0 << 2 << 2 << 1
                                        << QStringList{u"2 rows"_s, u"Fever/ADM-06"_s, u"Fever/ADM-06"_s};
        // Learner 5 has only the 250 old visits, so today is 0. Rows 100 to 199, counted from 0,
        // are "visit 150" down to "visit 51".
        QTest::newRow("admission number")
            << u"adm-05"_s << 100 << 250 << 0 << 10
            << QStringList{u"100 rows"_s, u"visit 150/ADM-05"_s, u"visit 51/ADM-05"_s};
        QTest::newRow("no match") << u"cholera"_s << 0 << 0 << 0 << 0 << QStringList{u"0 rows"_s};
    }
    void sickbayPages() {
        QFETCH(QString, search);
        QFETCH(int, offset);
        QFETCH(int, total);
        QFETCH(int, today);
        QFETCH(int, referred);
        QFETCH(QStringList, rows);
        // Goes past the writer so that all the old visits share a past date and fall outside the
        // count for today.
        QVERIFY(exec(
            m_school->db(),
            u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 250) "
            "INSERT INTO sickbay_visits (student_id, visit_date, symptoms, diagnosis, referred_hospital) "
            "SELECT 5, '2026-02-01', 'visit ' || i, CASE WHEN i % 50 = 0 THEN 'Malaria' ELSE 'Flu' END, "
            "i % 25 = 0 FROM n"_s));
        // One visit is referred and the other is not, which tells the referred count apart from
        // today's count.
        for (const bool sent : {true, false}) {
            SickbayVisitRecord fever = visit(6, u"Fever"_s);
            fever.diagnosis = u"suspected MALARIA"_s;
            fever.referred_hospital = sent;
            QVERIFY(DatabaseManager::instance()->recordSickbayVisit(fever));
        }
        const SickbayVisitPage page =
            DatabaseManager::instance()->fetchSickbayVisitPage(search, PageWindow{offset, 100}).value();
        QCOMPARE(page.total, total);
        QCOMPARE(page.today, today);
        QCOMPARE(page.referred, referred);
        QStringList shown{u"%1 rows"_s.arg(page.rows.size())};
        // first() and last() need a row, so an empty page is described by "0 rows" alone. A page
        // of one row would list that row twice.
        if (!page.rows.isEmpty())
            for (const SickbayVisitRecord &r : {page.rows.first(), page.rows.last()})
                shown << r.symptoms + u'/' + r.admission_no;
        QCOMPARE(shown, rows);
    }

    // The discipline register a page at a time under its status filter, which matches the
    // status exactly; the open count is of every case that passes it.
    void disciplinePages_data() {
        // Active counts the cases that are not Resolved: of 130 cases 32 are multiples of 4 and
        // Resolved, which leaves 98, "open" in lower case included.
        QTest::addColumn<QString>("status");
        QTest::addColumn<int>("offset");
        QTest::addColumn<int>("total");
        QTest::addColumn<int>("active");
        QTest::addColumn<QStringList>("rows");
        // 130 cases: "case i" is Resolved, Open, Under Review or "open" as i % 4 is 0 to 3.
        QTest::newRow("every case") << QString() << 0 << 130 << 98
                                    << QStringList{u"100 rows"_s, u"case 130"_s, u"case 31"_s};
        QTest::newRow("every case, last page")
            << QString() << 100 << 130 << 98 << QStringList{u"30 rows"_s, u"case 30"_s, u"case 1"_s};
        QTest::newRow("open") << u"Open"_s << 0 << 33 << 33
                              << QStringList{u"33 rows"_s, u"case 129"_s, u"case 1"_s};
        // The offset counts within the filtered cases: of the 33 Open ones, rows 30 to 32 are
        // cases 9, 5 and 1.
        QTest::newRow("open, from row 30")
            << u"Open"_s << 30 << 33 << 33 << QStringList{u"3 rows"_s, u"case 9"_s, u"case 1"_s};
        QTest::newRow("lower-case status")
            << u"open"_s << 0 << 32 << 32 << QStringList{u"32 rows"_s, u"case 127"_s, u"case 3"_s};
        QTest::newRow("resolved") << u"Resolved"_s << 0 << 32 << 0
                                  << QStringList{u"32 rows"_s, u"case 128"_s, u"case 4"_s};
        QTest::newRow("suspended") << u"Suspended"_s << 0 << 0 << 0 << QStringList{u"0 rows"_s};
    }
    void disciplinePages() {
        QFETCH(QString, status);
        QFETCH(int, offset);
        QFETCH(int, total);
        QFETCH(int, active);
        QFETCH(QStringList, rows);
        // Written by SQL because a recording would turn "open" into the register's spelling, and
        // the exact match of the filter could not then be tested.
        QVERIFY(
            exec(m_school->db(),
                 u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 130) "
                 "INSERT INTO discipline_records (student_id, incident_date, category, description, status) "
                 "SELECT 8, '2026-02-01', 'Conduct', 'case ' || i, CASE i % 4 WHEN 0 THEN 'Resolved' "
                 "WHEN 1 THEN 'Open' WHEN 2 THEN 'Under Review' ELSE 'open' END FROM n"_s));
        const DisciplineCasePage page =
            DatabaseManager::instance()->fetchDisciplineCasePage(status, PageWindow{offset, 100}).value();
        QCOMPARE(page.total, total);
        QCOMPARE(page.active, active);
        QStringList shown{u"%1 rows"_s.arg(page.rows.size())};
        if (!page.rows.isEmpty()) shown << page.rows.first().description << page.rows.last().description;
        QCOMPARE(shown, rows);
        // The first and last rows are compared above; this checks the ones between them too, with
        // the letter case counting.
        for (const DisciplineCaseRecord &r : page.rows)
            QVERIFY(status.isEmpty() || r.status == status);
        if (!page.rows.isEmpty()) QCOMPARE(page.rows.first().student_name, u"Learner 8"_s);
    }

    // Every register of learners' rows lists a teacher only their own classes' learners, as
    // their learner boxes offer only those (a teacher of no class nobody's), with its totals
    // counted over those rows; the head and anybody else every row.
    void registersListOnlyTheLearnersReached_data() {
        // The numbers column holds the admission numbers each register should list, sorted and
        // separated by a blank, as listed() writes them.
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("fullName");
        QTest::addColumn<QString>("numbers");
        QTest::newRow("head") << u"Principal"_s << u"head"_s << u"Head Teacher"_s << u"ADM-01 ADM-05"_s;
        QTest::newRow("matron") << u"Matron"_s << u"matron"_s << u"Boarding Matron"_s << u"ADM-01 ADM-05"_s;
        QTest::newRow("teacher of one class")
            << u"Teacher"_s << u"jachieng"_s << u"Jane Achieng"_s << u"ADM-01"_s;
        // The role is compared without regard to letter case; otherwise "TEACHER" would count as
        // anybody else and see both learners.
        QTest::newRow("teacher in other letter case")
            << u"TEACHER"_s << u"jachieng"_s << u"Jane Achieng"_s << u"ADM-01"_s;
        // No staff row is filled in for this username, so the teacher has no class and every
        // register must be read and come back empty, not unread.
        QTest::newRow("teacher of no class") << u"Teacher"_s << u"cook01"_s << u"Canteen Cook"_s << QString();
    }
    void registersListOnlyTheLearnersReached() {
        QFETCH(QString, role);
        QFETCH(QString, username);
        QFETCH(QString, fullName);
        QFETCH(QString, numbers);
        fillReachedSchool();
        // A failed check in the helper leaves only the helper, so without this the comparisons
        // would run on a half-filled school.
        if (QTest::currentTestFailed()) return;
        DatabaseManager *dbm = DatabaseManager::instance();
        // Signed in only after the filling, so the rows are recorded with no user set and the
        // teacher's limits apply to the reads alone.
        dbm->setCurrentUser(userWith(role, username, fullName));
        QCOMPARE(everyLearnerRegister(), everyRegisterListing(numbers));
        // Numbers are separated by single blanks, so "ADM-01 ADM-05" has one blank and gives 2.
        // Each learner has one row per register, so this is also the expected total.
        const int rows = numbers.isEmpty() ? 0 : int(numbers.count(u' ')) + 1;
        QCOMPARE(dbm->fetchSickbayVisitPage(QString(), {0, 50}).value().total, rows);
        // Each case was recorded without a status and so stands as Open, which makes the active
        // count equal to the number of rows.
        QCOMPARE(dbm->fetchDisciplineCasePage(QString(), {0, 50}).value().active, rows);
        QCOMPARE(dbm->gatePasses().fetchGatePassPage(QString(), QString(), {0, 50}).value().total, rows);
    }

    // A teacher's classes that cannot be read fail every such register: never the whole school,
    // never nobody. The head's lists need no binding and are read as before.
    void unreadScopeFailsEveryRegister() {
        fillReachedSchool();
        if (QTest::currentTestFailed()) return;
        DatabaseManager *dbm = DatabaseManager::instance();
        // Makes the column that ties a login to its staff row unreadable. It comes after the
        // filling, which adds a staff row, and is a named object so that it lasts until the test
        // ends, through both sign-ins.
        const UnreadableColumn binding(schoolDb(), u"staff"_s, u"network_username"_s);
        QVERIFY(binding.ok());
        dbm->setCurrentUser(userWith(u"Teacher"_s, u"jachieng"_s, u"Jane Achieng"_s));
        QCOMPARE(everyLearnerRegister(), everyRegisterListing(u"unread"_s));
        // The column is still unreadable here, so these lists prove that the head's reads do not
        // depend on it.
        dbm->setCurrentUser(userWith(u"Principal"_s, u"head"_s, u"Head Teacher"_s));
        QCOMPARE(everyLearnerRegister(), everyRegisterListing(u"ADM-01 ADM-05"_s));
    }

private:
    // Learner 1 alone in Grade 8 South, the class Jane Achieng keeps; learner 5 in Grade 7
    // North with the rest. Each has a row in every register; nobody boards.
    void fillReachedSchool() {
        // Applied to all the learners before anything is recorded for them.
        QVERIFY(exec(schoolDb(), u"UPDATE students SET boarding_status = 'Day'"_s));
        // The move to Grade 8 South must come before recordEverywhere, which copies the learner's
        // class into the gate pass.
        QVERIFY(exec(schoolDb(),
                     u"UPDATE students SET grade_level = 'Grade 8', stream = 'South' WHERE id = 1"_s));
        // This staff row joins the login "jachieng" to the class "Grade 8 (South)", which has to
        // name the same grade and stream as learner 1's row.
        QVERIFY(addStaff(u"S1"_s, u"Jane Achieng"_s, u"jachieng"_s, u"Grade 8 (South)"_s) > 0);
        DatabaseManager *dbm = DatabaseManager::instance();
        // The house, the route and the club are saved first because recordEverywhere takes the
        // first of each from its list.
        DormitoryRecord house;
        house.house_name = u"Kilimanjaro"_s;
        house.bed_capacity = 40;
        QVERIFY(dbm->saveDormitory(house));
        TransportRouteRecord route;
        route.route_name = u"Route A"_s;
        route.term_fee = Money::fromCents(950000);
        QVERIFY(dbm->saveTransportRoute(route));
        ClubRecord club;
        club.club_name = u"Chess"_s;
        QVERIFY(dbm->saveClub(club));
        // One learner inside the teacher's class and one outside it, so a register that ignores
        // the limit would list ADM-05 as well.
        for (const int learner : {1, 5}) {
            recordEverywhere(learner);
            // Stops at the first learner that fails, and the calling test sees the same flag and
            // ends.
            if (QTest::currentTestFailed()) return;
        }
    }
};

// Runs the tests with a core application and no GUI. The include after it brings in the
// meta-object code that Q_OBJECT needs when the class is declared in a .cpp file.
QTEST_GUILESS_MAIN(WelfareRegistersTest)
#include "tst_welfare_registers.moc"
