// The examination clearance permit: the candidate, the clearance the balance earns, the papers
// of the learner's curriculum (nine at most, active subjects first, else its learning areas) and
// the payload the exam office scans.

#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DatabaseManager.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Money.h"
#include "documents/permits/ExamPermit.h"
#include "support/DocumentFixtures.h"
#include "support/DocumentTestCase.h"
#include "support/PdfProbe.h"
#include "support/TestDatabase.h"

#include <QGuiApplication>
#include <QSqlQuery>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Stores one subject row and returns what exec() says, so a failed insert shows up as false in the
// caller's QVERIFY. The defaults give an active subject of kenyan_cbc, the curriculum whose
// learning areas the papers fall back to in this test.
bool addSubject(const QString &name, int sortOrder, const QString &status = u"Active"_s,
                const QString &curriculum = u"kenyan_cbc"_s) {
    QSqlQuery query(DatabaseManager::instance()->database());
    query.prepare(u"INSERT INTO school_subjects (curriculum_id, code, name, department, status, sort_order, "
                  "created_at) VALUES (?, ?, ?, 'Academics', ?, ?, '2026-01-01')"_s);
    // The values bind by position, so these five calls keep the order of the question marks in the
    // SQL; department and created_at are literals there.
    query.addBindValue(curriculum);
    // The code joins curriculum and name, as in "kenyan_cbc-Music", so one name can stand under
    // two curricula with different codes. The two-argument arg() fills both markers in one pass.
    query.addBindValue(u"%1-%2"_s.arg(curriculum, name));
    query.addBindValue(name);
    query.addBindValue(status);
    query.addBindValue(sortOrder);
    return query.exec();
}

// Twelve active subjects, numbered in their order, and two that do not count.
bool addTwelveSubjects() {
    // Both rows have sort order 0, ahead of Paper 01. If the status check let one of them through,
    // it would head the list and push Paper 09 out of the nine.
    bool added =
        addSubject(u"Lowercase active"_s, 0, u"active"_s) && addSubject(u"Dropped"_s, 0, u"Inactive"_s);
    // Inserted backwards, from Paper 12 to Paper 01, so a list in insertion order would differ
    // from one in sort order. The && skips the remaining inserts after a failure.
    for (int i = 12; i >= 1; --i)
        added = added && addSubject(u"Paper %1"_s.arg(i, 2, 10, QLatin1Char('0')), i);
    return added;
}

// mid() returns fewer entries when the list is shorter than count, which is why papers() checks
// the size before it relies on nine.
QStringList cbcLearningAreas(int count) {
    return CurriculumRegistry::instance()->findCurriculum(u"kenyan_cbc"_s).learningAreas.mid(0, count);
}

} // namespace

// The tests prepare settings and subjects in the database, take a numbered sample learner, write a
// permit into a temporary folder and read it back through PdfProbe as text, codes and colours. The
// paper list and the clearance decision are also called directly, so that their rules are checked
// apart from the page.
class ExamPermitTest : public DocumentTestCase {
    Q_OBJECT

public:
    ExamPermitTest() : DocumentTestCase(QDateTime(QDate(2026, 6, 1), QTime(8, 0))) {}

private slots:
    void clearedPermit() {
        DatabaseManager *dbm = DatabaseManager::instance();
        // The writer is handed no school details, so the settings have to be stored before it
        // runs: nemis_code comes back as the centre, academic_year and current_term as the session
        // line.
        QVERIFY(dbm->setSetting(u"school_name"_s, u"Greenfield Academy"_s));
        QVERIFY(dbm->setSetting(u"nemis_code"_s, u"NEMIS-12345"_s));
        QVERIFY(dbm->setSetting(u"academic_year"_s, u"2026"_s));
        QVERIFY(dbm->setSetting(u"current_term"_s, u"Term 2"_s));
        QVERIFY(addTwelveSubjects());
        StudentRecord learner = sampleLearner(7);
        learner.nemis_upi = u"UPI-7"_s;
        learner.balance = Money();
        QTemporaryDir dir;
        const QString path = dir.filePath(u"permit.pdf"_s);
        // The two empty strings are the exam title and the desk. The page then has to derive them:
        // the session from year and term, and DESK-07 from learner id 7.
        QVERIFY(writeExamPermitPdf(learner, QString(), QString(), path));
        PdfProbe pdf(path);
        QCOMPARE(pdf.layoutMismatch(1, true, u"Examination Clearance Permit - Learner Number 7"_s),
                 QString());
        // simplified() turns runs of spaces and line breaks into single spaces, so an expected
        // text can run across the cells of a table row.
        const QString text = pdf.text().simplified();
        QStringList expected{
            u"GREENFIELD ACADEMY"_s,
            u"OFFICIAL EXAMINATION PERMIT & CLEARANCE CARD"_s,
            u"CBC • Center: NEMIS-12345 • Session: 2026 Term 2 Official Examinations"_s,
            u"Candidate Name: LEARNER NUMBER 7"_s,
            u"Admission Number: ADM-0007"_s,
            u"NEMIS UPI: UPI-7"_s,
            u"Class & Stream: Grade 7 (North)"_s,
            u"Exam Desk No: DESK-07"_s,
            u"AFFIX CANDIDATE"_s,
            u"PASSPORT PHOTO"_s,
            u"(STAMPED BY SCHOOL)"_s,
            u"✓ FULL FINANCIAL CLEARANCE GRANTED — CLEARED FOR ALL PAPERS"_s,
            u"# LEARNING AREA / PAPER EXAM DATE ROOM NO INVIGILATOR INITIAL"_s,
            u"RULES: 1. Candidates must present this card at the door before every paper."_s};
        // The first arg() fills both %1 markers and the second pads %2 to two digits: i = 3 gives
        // "3 Paper 03 Day 3 Hall A".
        for (int i = 1; i <= 9; ++i)
            expected << u"%1 Paper %2 Day %1 Hall A"_s.arg(i).arg(i, 2, 10, QLatin1Char('0'));
        QCOMPARE(PdfProbe::missingTexts(text, expected), QString());
        // "Day 10" is looked for beside "Paper 10" because a tenth row could appear under another
        // subject's name.
        for (const QString &absent : {u"Paper 10"_s, u"Day 10"_s, u"Lowercase active"_s, u"Dropped"_s})
            QVERIFY2(!text.contains(absent), qPrintable(absent));
        const QImage page = pdf.render(1, 300);
        QCOMPARE(PdfProbe::codes(page),
                 QStringList{u"QR-Code:QUELLORA|EXAMCARD|ADM-0007|NEMIS-12345|CLEARED"_s});
        // Nine rows put the closing block at 805, the QR panel just under it.
        QCOMPARE(PdfProbe::colourMismatches(page, {{{600, 410}, "#ecfdf5"}, {{500, 780}, "#f8fafc"}}),
                 QString());
    }

    // cents: the balance; the banner and the texts the title, desk and centre fall back to.
    void clearanceAndFallbacks_data() {
        QTest::addColumn<qint64>("cents");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("desk");
        QTest::addColumn<QStringList>("expected");
        const QString full = u"✓ FULL FINANCIAL CLEARANCE GRANTED — CLEARED FOR ALL PAPERS"_s;
        const QString special = u"SPECIAL EXAMINATION CLEARANCE PERMIT — BURSAR APPROVED EXEMPTION"_s;
        // One cent still counts as cleared. The test stores academic_year but no term, and the
        // session line is expected to say Term 1.
        QTest::newRow("one cent") << qint64(1) << 7 << ""
                                  << ""
                                  << QStringList{full, u"Session: 2026 Term 1 Official Examinations"_s,
                                                 u"Exam Desk No: DESK-07"_s};
        // A credit is a negative balance and clears too. A given title replaces the whole session
        // text, and id 123 shows that the desk number is padded to two digits but not cut to them.
        QTest::newRow("a credit") << qint64(-50000) << 123 << "KCSE Mock 2026"
                                  << ""
                                  << QStringList{full, u"Session: KCSE Mock 2026"_s,
                                                 u"Exam Desk No: DESK-123"_s};
        // Two cents is the first balance past the limit, so the exemption banner appears. The
        // given desk is printed as it stands, and with no nemis_code stored the centre falls back
        // to "Authorized Center".
        QTest::newRow("two cents") << qint64(2) << 8 << ""
                                   << "B-14"
                                   << QStringList{special, u"Exam Desk No: B-14"_s,
                                                  u"Center: Authorized Center"_s};
    }
    void clearanceAndFallbacks() {
        QFETCH(qint64, cents);
        QFETCH(int, id);
        QFETCH(QString, title);
        QFETCH(QString, desk);
        QFETCH(QStringList, expected);
        QVERIFY(DatabaseManager::instance()->setSetting(u"academic_year"_s, u"2026"_s));
        StudentRecord learner = sampleLearner(id);
        learner.balance = Money::fromCents(cents);
        QCOMPARE(examPermitFullyCleared(learner), cents <= 1);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"permit.pdf"_s);
        QVERIFY(writeExamPermitPdf(learner, title, desk, path));
        PdfProbe pdf(path);
        QCOMPARE(PdfProbe::missingTexts(pdf.text().simplified(), expected), QString());
        // The payload is the same in both states, the empty centre setting left empty in it.
        QCOMPARE(pdf.codes(1, 300),
                 QStringList{u"QR-Code:QUELLORA|EXAMCARD|%1||CLEARED"_s.arg(learner.admission_no)});
    }

    // setup: which subjects the school has; the papers are the active ones of the learner's
    // curriculum in order, else its learning areas, nine at most.
    void papers_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<QStringList>("papers");
        QStringList nine;
        for (int i = 1; i <= 9; ++i)
            nine << u"Paper %1"_s.arg(i, 2, 10, QLatin1Char('0'));
        QTest::newRow("twelve active") << "twelve" << nine;
        QTest::newRow("none active") << "inactive" << cbcLearningAreas(9);
        QTest::newRow("no subjects") << "none" << cbcLearningAreas(9);
        QTest::newRow("another curriculum's") << "other" << cbcLearningAreas(9);
        // Zoology has sort order 1 and Art 2, although Art is inserted first and comes first by
        // name. Two active subjects are enough: the list is not topped up with learning areas.
        QTest::newRow("two active") << "two" << QStringList{u"Zoology"_s, u"Art"_s};
    }
    void papers() {
        QFETCH(QString, setup);
        QFETCH(QStringList, papers);
        // The setup "none" matches no branch and so adds nothing. In "inactive" the status
        // "ACTIVE" must not count either, as the match is case-sensitive.
        if (setup == u"twelve"_s) QVERIFY(addTwelveSubjects());
        if (setup == u"inactive"_s)
            QVERIFY(addSubject(u"Music"_s, 1, u"ACTIVE"_s) && addSubject(u"Art"_s, 2, u"Inactive"_s));
        if (setup == u"other"_s) QVERIFY(addSubject(u"Physics"_s, 1, u"Active"_s, u"kenyan_844"_s));
        if (setup == u"two"_s)
            QVERIFY(addSubject(u"Art"_s, 2) && addSubject(u"Zoology"_s, 1) &&
                    addSubject(u"Music"_s, 3, u"Retired"_s));
        // The expected lists are cut from the same registry, so with fewer than nine areas both
        // sides would be short together and the limit of nine would go untested.
        QVERIFY(cbcLearningAreas(9).size() == 9);
        QCOMPARE(examPermitPapers(sampleLearner(1)).value(), papers);
    }

    // The folder "gone" is never created, so the file cannot be opened. An empty result from
    // refusalFindings means that it had nothing to report.
    void failedWrite() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"gone/permit.pdf"_s);
        QCOMPARE(refusalFindings(
                     [&](QString *error) {
                         return writeExamPermitPdf(sampleLearner(1), QString(), QString(), path, error);
                     },
                     u"Unable to create PDF file: %1"_s.arg(path), dir.path()),
                 QString());
    }
};

// The application object comes first because Qt's fonts and painting need it. qExec() returns the
// number of failed tests, so zero means success.
int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    ExamPermitTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_exam_permit.moc"
