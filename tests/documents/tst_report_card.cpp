// The learner's report card as a PDF: the figures over every mark of the chosen term and year,
// the code that verifies it, the curriculum's own scale, and a batch of cards that reports its
// progress and can be stopped without leaving a file behind.

#include "core/academics/AcademicRecords.h"
#include "core/academics/ReportCardStore.h"
#include "core/database/AcademicFixture.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Files.h"
#include "documents/kit/DocumentKit.h"
#include "documents/kit/PdfOutput.h"
#include "documents/reportcards/ReportCard.h"
#include "support/DocumentFixtures.h"
#include "support/PdfProbe.h"
#include "support/TestFiles.h"

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QTest>

#include <tuple>
#include <utility>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

AssessmentRecord mark(const QString &subject, double score, double pointsReal = 0.0,
                      const QString &remarks = QString()) {
    AssessmentRecord record;
    record.subject = subject;
    record.score = score;
    record.points_real = pointsReal;
    record.teacher_remarks = remarks;
    return record;
}

StudentRecord learnerOf(const QString &curriculumId, const QString &grade = u"Grade 7 (JSS)"_s) {
    StudentRecord learner;
    learner.id = 1;
    learner.admission_no = u"ADM-2026-0007"_s;
    learner.full_name = u"Amina Hassan"_s;
    learner.nemis_upi = u"UPI-77"_s;
    learner.grade_level = grade;
    learner.stream = u"North"_s;
    learner.boarding_status = u"Boarding"_s;
    learner.curriculum_id = curriculumId;
    return learner;
}

QString written(const StudentRecord &learner, const QList<AssessmentRecord> &marks, const QTemporaryDir &dir,
                const QString &name = u"card.pdf"_s) {
    const QString path = dir.filePath(name);
    return writeReportCardPdf(cardOf(learner, marks), u"Term 2"_s, u"2026"_s, path) ? path : QString();
}

} // namespace

class ReportCardTest : public QObject {
    Q_OBJECT

    DocumentSchool m_school{QDateTime(QDate(2026, 3, 9), QTime(10, 0))};

private slots:
    void initTestCase() {
        setApplicationIdentity();
        QVERIFY2(PdfProbe::missingTools().isEmpty(), qPrintable(PdfProbe::missingTools().join(u' ')));
    }

    void init() {
        QVERIFY(m_school.open());
        DatabaseManager::instance()->setCurrentUser(userWith(u"Principal"_s, u"principal"_s));
    }

    void cleanup() {
        DatabaseManager::instance()->setCurrentUser(UserRecord());
        m_school.close();
    }

    // Marks saved through the register, read back for one term of one year (another term and
    // another year's marks stay off the card), written and read back from the file.
    void cardOfTheChosenTermReadsBack() {
        DatabaseManager *dbm = DatabaseManager::instance();
        for (const auto &[key, value] :
             {std::pair{"school_name", "Greenfield Academy"}, std::pair{"school_motto", "Strive & Serve"},
              std::pair{"school_address", " P.O. Box 12 "}, std::pair{"school_phone", "0722 000 111"},
              std::pair{"school_email", ""}, std::pair{"principal_name", "Dr. Rose Atieno"}})
            QVERIFY(dbm->setSetting(QString::fromLatin1(key), QString::fromLatin1(value)));
        const int id = addLearner(u"ADM-2026-0007"_s, u"Amina Hassan"_s, u"Grade 7 (JSS)"_s);
        QVERIFY(id > 0);
        const struct {
            const char *subject;
            double score;
            const char *term, *year;
        } marks[] = {
            {"Mathematics", 85, "Term 2", "2026"},        {"English Language", 72, "Term 2", "2026"},
            {"Kiswahili Lugha", 63, "Term 2", "2026"},    {"Creative Arts & Sports", 12, "Term 1", "2026"},
            {"Integrated Science", 15, "Term 2", "2025"},
        };
        for (const auto &m : marks)
            QVERIFY(dbm->saveAssessment(assessmentMark(id, QString::fromLatin1(m.subject), m.score,
                                                       QString::fromLatin1(m.term), QString(),
                                                       QString::fromLatin1(m.year))));

        const ReportCardAnswer answer =
            dbm->reportCards().fetchReportCard(id, u"Term 2"_s, u"2026"_s).value();
        QCOMPARE(answer.refusal(), ReportCardRefusal::None);
        const ReportCardData &card = answer.card();
        QStringList subjects;
        for (const AssessmentRecord &m : card.assessments)
            subjects << m.subject;
        QCOMPARE(subjects, (QStringList{u"English Language"_s, u"Kiswahili Lugha"_s, u"Mathematics"_s}));

        QTemporaryDir dir;
        const QString path = written(card.learner, card.assessments, dir);
        QVERIFY(!path.isEmpty());
        PdfProbe pdf(path);
        const PdfInfo info = pdf.info();
        QCOMPARE(info.pages, 1);
        QVERIFY(info.isA4() && info.isPortrait());
        QCOMPARE(info.title, u"CBC Report Card - Amina Hassan"_s);
        QCOMPARE(info.creator, QString(kPdfCreator));
        QString report;
        QVERIFY2(pdf.structureIsSound(&report), qPrintable(report));

        // 85, 72 and 63: mean 73.3 (ME1), points 7 + 6 + 5 of a possible 3 × 8.
        const QString payload = u"QUELLORA|REPORT|ADM-2026-0007|kenyan_cbc|Term 2|2026|73.3"_s;
        const QString text = foldBlanks(pdf.text());
        for (const QString &expected :
             {u"GREENFIELD ACADEMY"_s, u"Motto: \"Strive & Serve\""_s, u"P.O. Box 12 | Tel: 0722 000 111"_s,
              u"Curriculum Standard: Kenyan CBC"_s, u"OFFICIAL REPORT CONTROL"_s, u"Academic Year: 2026"_s,
              u"Term: Term 2"_s, u"Date: 09 Mar 2026"_s, u"LEARNER NAME: AMINA HASSAN"_s,
              u"NEMIS UPI: ADM-2026-0007"_s, u"3 Subjects Evaluated"_s,
              u"Mean: 73.3% | Total Points: 18 / 24 | Grade: ME1"_s, u"ME1 (73.3%)"_s, u"85%"_s,
              u"Dr. Rose Atieno"_s, u"Next Session: To Be Communicated"_s, u"Amina Hassan achieved ME1"_s,
              u"CBC CORE COMPETENCY PILLARS"_s,
              QString(u"VERIFICATION REF: "_s + verificationReference(payload))})
            QVERIFY2(text.contains(expected), qPrintable(expected + u"\n---\n"_s + text));
        for (const QString &absent : {u"Creative Arts"_s, u"Integrated Science"_s, u"Email:"_s})
            QVERIFY2(!text.contains(absent), qPrintable(absent));

        const QImage page = pdf.render(1, 300);
        QVERIFY(!page.isNull());
        QCOMPARE(PdfProbe::codes(page), QStringList{u"QR-Code:"_s + payload});
        const QColor meeting =
            QColor::fromString(CurriculumRegistry::instance()->gradeForScore(u"kenyan_cbc"_s, 73.3).colour);
        const struct {
            QPointF at;
            QColor colour;
        } samples[] = {
            {{735, 300}, meeting},                       // the overall badge, in the mean's grade colour
            {{60, 345}, QColor::fromString("#1e3a8a")},  // table header
            {{700, 229}, QColor::fromString("#f8fafc")}, // learner panel
            {{60, 1000}, QColor::fromString("#ffffff")}, // below the remarks
            {{28, 700}, QColor::fromString("#1e3a8a")},  // outer frame
        };
        for (const auto &sample : samples)
            QVERIFY2(similarColour(PdfProbe::colourAt(page, sample.at), sample.colour),
                     qPrintable(u"%1,%2 is %3"_s.arg(sample.at.x())
                                    .arg(sample.at.y())
                                    .arg(PdfProbe::colourAt(page, sample.at).name())));
    }

    // A long name stays in its box, whole: it never runs into the right-hand column's
    // "GRADE & STREAM:" label, nor below the panel's first row.
    void longNameStaysInItsBox_data() {
        QTest::addColumn<QString>("name");
        QTest::newRow("40 characters") << u"Wanjiku Nyambura Kamau-Otieno Achieng Mw"_s;
        QTest::newRow("57 characters") << u"Wanjiku Nyambura Achieng-Odhiambo Kamau Otieno Mwangi Wan"_s;
        QTest::newRow("one long word") << u"Wanjikunyamburakamauotienoachiengmwangi"_s;
    }
    void longNameStaysInItsBox() {
        QFETCH(QString, name);
        StudentRecord learner = learnerOf(u"kenyan_cbc"_s);
        learner.full_name = name;
        QTemporaryDir dir;
        const QString path = written(learner, {mark(u"Mathematics"_s, 80)}, dir);
        QVERIFY(!path.isEmpty());
        if (const QString folder = qEnvironmentVariable("QUELLORA_SCREENSHOT_DIR"); !folder.isEmpty())
            QFile::copy(path, u"%1/report-card-name-%2.pdf"_s.arg(folder).arg(name.size()));
        const QList<PdfProbe::Word> words = PdfProbe(path).words();
        QRectF nameBox;
        QRectF label;
        QStringList found;
        for (const PdfProbe::Word &word : words) {
            if (word.text == u"GRADE"_s && word.box.top() < 262) label = word.box;
            // The name's words in the learner panel's first row, apart from its own label.
            if (word.box.top() > 224 && word.box.bottom() < 264 && word.box.left() > 180 &&
                word.box.left() < 380) {
                nameBox = nameBox.united(word.box);
                found << word.text;
            }
        }
        // A name may break after its hyphen.
        QCOMPARE(found.join(u' ').replace(u"- "_s, u"-"_s), name.toUpper());
        QVERIFY(!label.isNull());
        QVERIFY2(
            nameBox.right() < label.left(),
            qPrintable(u"name ends at %1, the label starts at %2"_s.arg(nameBox.right()).arg(label.left())));
        QVERIFY2(nameBox.bottom() <= 260, qPrintable(QString::number(nameBox.bottom())));
    }

    // The figures add up exactly what the rows print: every mark is a row, a score is printed
    // as a whole percentage and counted as printed, and a row prints the points the total adds.
    void figures_data() {
        QTest::addColumn<QList<AssessmentRecord>>("marks");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("mean");
        QTest::addColumn<double>("totalPoints");
        QTest::addColumn<double>("maximumPoints");
        QTest::addColumn<QString>("overall");
        QList<AssessmentRecord> twelve;
        for (int i = 0; i < 12; ++i)
            twelve << mark(u"Subject %1"_s.arg(i + 1), i < 10 ? 90 : 30);
        QTest::newRow("twelve marks") << twelve << 12 << 80.0 << 10 * 8.0 + 2 * 2.0 << 96.0 << "EE2";
        QTest::newRow("no marks") << QList<AssessmentRecord>() << 0 << 0.0 << 0.0 << 0.0 << "BE2";
        QTest::newRow("scores counted as printed")
            << QList<AssessmentRecord>{mark(u"Maths"_s, 63.9), mark(u"English"_s, 79.9), mark(u"Art"_s, 62.5)}
            << 3 << 69.0 << 5.0 + 6.0 + 5.0 << 24.0 << "ME2";
        QTest::newRow("stored points win, else the grade's")
            << QList<AssessmentRecord>{mark(u"Maths"_s, 95, 6.5), mark(u"English"_s, 55, 0.0)} << 2 << 75.0
            << 6.5 + 4.0 << 16.0 << "ME1";
    }
    void figures() {
        QFETCH(QList<AssessmentRecord>, marks);
        const ReportCardFigures figures = reportCardFigures(learnerOf(u"kenyan_cbc"_s), marks);
        QTEST(figures.count, "count");
        QTEST(figures.mean, "mean");
        QTEST(figures.totalPoints, "totalPoints");
        QTEST(figures.maximumPoints, "maximumPoints");
        QTEST(figures.overall.code, "overall");
    }

    // Every mark is a row of the one page, however many, under the summary that adds them up; a
    // row prints the points the total counts (stored 6.5 beside a score whose grade gives 8);
    // none prints the summary alone.
    void rowsShownAndSummary() {
        QList<AssessmentRecord> twenty;
        for (int i = 0; i < 20; ++i)
            twenty << mark(u"Learning Area %1"_s.arg(QChar(u'A' + i)), i < 10 ? 90 : 30);
        twenty[0].points_real = 6.5;
        QTemporaryDir dir;
        const QString path = written(learnerOf(u"kenyan_cbc"_s), twenty, dir);
        QCOMPARE(PdfProbe(path).info().pages, 1);
        QString text = foldBlanks(PdfProbe(path).text());
        for (int i = 0; i < 20; ++i)
            QVERIFY2(text.contains(u"Learning Area %1"_s.arg(QChar(u'A' + i))), qPrintable(text));
        QVERIFY(text.contains(u"20 Subjects Evaluated"_s));
        const ReportCardFigures figures = reportCardFigures(learnerOf(u"kenyan_cbc"_s), twenty);
        QCOMPARE(figures.totalPoints, 6.5 + 9 * 8.0 + 10 * 2.0);
        QVERIFY2(text.contains(u"Mean: 60.0% | Total Points: 98.5 / 160 | Grade: "_s), qPrintable(text));
        QVERIFY2(text.contains(u" 6.5 "_s), qPrintable(text));

        // No marks of the term: no card of "0 Subjects Evaluated" and a failing grade, but a
        // refusal naming the learner and the term, and no file.
        const QString empty = dir.filePath(u"empty.pdf"_s);
        QString error;
        QVERIFY(!writeReportCardPdf(cardOf(learnerOf(u"kenyan_cbc"_s), {}), u"Term 1"_s, u"2027"_s, empty,
                                    &error));
        QCOMPARE(error, u"Amina Hassan (ADM-2026-0007) has no marks recorded for Term 1 2027, so no report "
                        "card is made for that term."_s);
        QVERIFY(!QFileInfo::exists(empty));
    }

    // A learner with two exam types of one subject: her card prints the figure her broadsheet
    // cell shows, one a subject, and adds up as her broadsheet row does (the earlier exam type
    // of the subject, printed beside the later without its name, made the card's mean 64.0).
    void cardCountsAsTheBroadsheet() {
        DatabaseManager *dbm = DatabaseManager::instance();
        const int id = addLearner(u"ADM-2026-0007"_s, u"Amina Hassan"_s, u"Grade 7 (JSS)"_s);
        QVERIFY(id > 0);
        for (const auto &[subject, score, examType] : {std::tuple{u"Mathematics"_s, 40.0, u"CAT 1"_s},
                                                       std::tuple{u"English Language"_s, 72.0, u"End Term"_s},
                                                       std::tuple{u"Mathematics"_s, 81.0, u"End Term"_s},
                                                       std::tuple{u"Kiswahili Lugha"_s, 63.0, u"End Term"_s}})
            QVERIFY(
                dbm->saveAssessment(assessmentMark(id, subject, score, u"Term 2"_s, examType, u"2026"_s)));
        const ReportCardAnswer answer =
            dbm->reportCards().fetchReportCard(id, u"Term 2"_s, u"2026"_s).value();
        QVERIFY(answer.isReleased());
        const ReportCardFigures figures = reportCardFigures(answer.card().learner, answer.card().assessments);
        const Fetched<ClassResults> sheet =
            dbm->buildClassResults(u"Grade 7 (JSS)"_s, u"All Streams"_s, u"Term 2"_s, u"2026"_s,
                                   u"All Assessment Types"_s, QString());
        QVERIFY2(sheet.ok(), qPrintable(sheet.why()));
        QCOMPARE(sheet.value().rows.size(), 1);
        const ClassResultRow &row = sheet.value().rows.first();
        QMap<QString, double> printed;
        for (const AssessmentRecord &m : figures.rows)
            printed.insert(m.subject, reportCardMarkScore(m));
        QCOMPARE(printed, row.scores);
        QCOMPARE(printed,
                 (QMap<QString, double>{
                     {u"English Language"_s, 72}, {u"Kiswahili Lugha"_s, 63}, {u"Mathematics"_s, 81}}));
        QCOMPARE(figures.count, 3);
        QCOMPARE(figures.mean, row.mean_score);

        QTemporaryDir dir;
        const QString path = written(answer.card().learner, answer.card().assessments, dir);
        QVERIFY(!path.isEmpty());
        const QString text = foldBlanks(PdfProbe(path).text());
        QVERIFY2(text.contains(u"3 Subjects Evaluated"_s), qPrintable(text));
        QVERIFY2(text.contains(u"Mean: 72.0%"_s), qPrintable(text));
        QVERIFY2(!text.contains(u"40%"_s), qPrintable(text));
    }

    // The one gate of every card: a term and year in which the learner has no marks is refused
    // as such, whatever marks other terms and years hold; the batch leaves such learners out and
    // names them, and the batch writer refuses a card without marks rather than print it.
    void termWithoutMarksIsRefused() {
        DatabaseManager *dbm = DatabaseManager::instance();
        const int marked = addLearner(u"ADM-2026-0007"_s, u"Amina Hassan"_s, u"Grade 7 (JSS)"_s);
        const int unmarked = addLearner(u"ADM-2026-0008"_s, u"Brian Otieno"_s, u"Grade 7 (JSS)"_s);
        QVERIFY(marked > 0 && unmarked > 0);
        QVERIFY(dbm->saveAssessment(
            assessmentMark(marked, u"Mathematics"_s, 92, u"Term 1"_s, QString(), u"2026"_s)));
        QVERIFY(dbm->setSetting(u"academic_year"_s, u"2027"_s));
        for (const auto &[term, year, expected] :
             {std::tuple{u"Term 1"_s, u"2026"_s, ReportCardRefusal::None},
              std::tuple{u"Term 1"_s, u"2027"_s, ReportCardRefusal::NoMarks},
              std::tuple{u"Term 2"_s, u"2026"_s, ReportCardRefusal::NoMarks}}) {
            const ReportCardAnswer answer = dbm->reportCards().fetchReportCard(marked, term, year).value();
            QCOMPARE(answer.refusal(), expected);
            QCOMPARE(answer.learner().id, marked);
            if (answer.isReleased()) QVERIFY(!answer.card().assessments.isEmpty());
        }

        const QList<StudentRecord> learners = {dbm->fetchStudentById(marked).value(),
                                               dbm->fetchStudentById(unmarked).value()};
        const ReportCardBatch batch =
            dbm->reportCards().fetchReportCards(learners, u"Term 1"_s, u"2026"_s).value();
        const QList<ReportCardData> &cards = batch.cards;
        QCOMPARE(cards.size(), 1);
        QCOMPARE(cards.first().learner.id, marked);
        QCOMPARE(batch.refused, 1);
        QCOMPARE(batch.withoutMarks.size(), 1);
        QCOMPARE(batch.withoutMarks.first().id, unmarked);

        QTemporaryDir dir;
        const QString path = dir.filePath(u"batch.pdf"_s);
        QList<ReportCardData> given = {cards.first(), cardOf(learners.at(1), {})};
        QString error;
        QVERIFY(!writeReportCardsPdf(
            [&given] { return Fetched<QList<ReportCardData>>::rows(std::exchange(given, {})); }, 2,
            u"Term 1"_s, u"2026"_s, path, &error));
        QCOMPARE(error, u"Brian Otieno (ADM-2026-0008) has no marks recorded for Term 1 2026, so no report "
                        "card is made for that term."_s);
        QVERIFY(!QFileInfo::exists(path));
    }

    void competencyLevels_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("mean");
        QTest::addColumn<QList<double>>("levels");
        QTest::newRow("mean 50") << 1 << 50.0 << QList<double>{0.47, 0.50, 0.53, 0.47, 0.50, 0.53, 0.47};
        QTest::newRow("mean 98, capped") << 1 << 98.0 << QList<double>{0.95, 0.98, 0.99};
        QTest::newRow("mean 10, floored") << 1 << 10.0 << QList<double>{0.25, 0.25, 0.25};
        QTest::newRow("no marks, empty") << 0 << 0.0 << QList<double>{0.0, 0.0, 0.0};
    }
    void competencyLevels() {
        QFETCH(int, count);
        QFETCH(double, mean);
        QFETCH(QList<double>, levels);
        ReportCardFigures figures;
        figures.count = count;
        figures.mean = mean;
        for (int k = 0; k < levels.size(); ++k)
            QVERIFY2(qAbs(competencyLevel(figures, k) - levels.at(k)) < 1e-9,
                     qPrintable(u"k %1: %2"_s.arg(k).arg(competencyLevel(figures, k))));
    }

    // The payload carries the fields untrimmed and the mean to one decimal; the reference is its
    // digest and follows every field.
    void payloadAndReference() {
        StudentRecord learner = learnerOf(u"kenyan_cbc"_s);
        ReportCardFigures figures = reportCardFigures(learner, {});
        figures.mean = 78.46;
        const QString payload = reportCardPayload(learner, figures, u"Term 1 "_s, u"2026"_s);
        QCOMPARE(payload, u"QUELLORA|REPORT|ADM-2026-0007|kenyan_cbc|Term 1 |2026|78.5"_s);
        const QString reference = verificationReference(payload);
        QVERIFY2(QRegularExpression(u"^[0-9A-F]{16}$"_s).match(reference).hasMatch(), qPrintable(reference));
        learner.admission_no = u"ADM-2026-0008"_s;
        QVERIFY(verificationReference(reportCardPayload(learner, figures, u"Term 1 "_s, u"2026"_s)) !=
                reference);
        figures.mean = 78.44;
        QVERIFY(reportCardPayload(learner, figures, u"Term 1 "_s, u"2026"_s).endsWith(u"|78.4"_s));
    }

    // A curriculum of twelve bands lists nine; its registration label and the code line follow
    // the curriculum and the school's code, blanks counting as no code.
    void curriculumScaleAndLabels() {
        QTemporaryDir dir;
        StudentRecord learner = learnerOf(u"kenyan_844"_s, u"Form 3"_s);
        learner.nemis_upi.clear();
        QVERIFY(DatabaseManager::instance()->setSetting(u"nemis_code"_s, u"   "_s));
        QString text = foldBlanks(PdfProbe(written(learner, {mark(u"Chemistry"_s, 66)}, dir)).text());
        QVERIFY2(text.contains(u"40-44%"_s), qPrintable(text));
        QVERIFY(!text.contains(u"35-39%"_s) && !text.contains(u"0-29%"_s));
        QVERIFY(text.contains(u"KNEC INDEX: ADM-2026-0007"_s));
        QVERIFY(text.contains(u"Curriculum Standard: "_s));

        QVERIFY(DatabaseManager::instance()->setSetting(u"nemis_code"_s, u"KE-0042"_s));
        text = foldBlanks(PdfProbe(written(learner, {mark(u"Chemistry"_s, 66)}, dir, u"coded.pdf"_s)).text());
        QVERIFY2(text.contains(u"Reg / Center Code: KE-0042 | "_s), qPrintable(text));
    }

    // A batch of cards: one page each, progress after every page, and a stop that leaves the
    // earlier file whole and says it was a stop, not a failure.
    void batchReportsProgressAndStops() {
        QList<ReportCardData> cards;
        for (int i = 0; i < 5; ++i) {
            StudentRecord learner = learnerOf(u"kenyan_cbc"_s);
            learner.full_name = u"Learner %1"_s.arg(i + 1);
            cards.append(cardOf(learner, {mark(u"Mathematics"_s, 40 + 10 * i)}));
        }
        const auto sourceOf = [&cards] {
            return [&cards, next = qsizetype(0)]() mutable {
                const QList<ReportCardData> stretch = cards.mid(next, 2);
                next += stretch.size();
                return Fetched<QList<ReportCardData>>::rows(stretch);
            };
        };
        QTemporaryDir dir;
        const QString path = dir.filePath(u"batch.pdf"_s);
        QList<std::pair<int, int>> steps;
        bool cancelled = true;
        QVERIFY(writeReportCardsPdf(
            sourceOf(), 5, u"Term 2"_s, u"2026"_s, path, nullptr,
            [&](int done, int total) {
                steps.append({done, total});
                return true;
            },
            &cancelled));
        QVERIFY(!cancelled);
        QCOMPARE(steps, (QList<std::pair<int, int>>{{1, 5}, {2, 5}, {3, 5}, {4, 5}, {5, 5}}));
        PdfProbe pdf(path);
        QCOMPARE(pdf.info().pages, 5);
        QVERIFY(pdf.text(4).contains(u"LEARNER 4"_s));
        const QByteArray before = readFileBytes(path);

        QString error = u"untouched"_s;
        QVERIFY(!writeReportCardsPdf(
            sourceOf(), 5, u"Term 2"_s, u"2026"_s, path, &error, [](int done, int) { return done < 3; },
            &cancelled));
        QVERIFY(cancelled);
        QCOMPARE(error, u"untouched"_s);
        QCOMPARE(readFileBytes(path), before);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"batch.pdf"_s});
    }

    // A card of a past period names the class the learner was in then, as the year closing
    // filed it, on the one card and in a batch alike; where that class cannot be known (a year
    // before the closings kept classes) the card says so and never prints the class the learner
    // is in now.
    void cardNamesTheClassOfItsPeriod() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->setSetting(u"academic_year"_s, u"2026"_s));
        const int amina = addLearner(u"ADM-1"_s, u"Amina Hassan"_s, u"Grade 8 (JSS)"_s, u"East"_s);
        const int brian = addLearner(u"ADM-2"_s, u"Brian Otieno"_s, u"Grade 8 (JSS)"_s, u"East"_s);
        QVERIFY(amina > 0 && brian > 0);
        QVERIFY(dbm->saveAssessment(
            assessmentMark(amina, u"Mathematics"_s, 70, u"Term 3"_s, QString(), u"2025"_s)));
        QVERIFY(dbm->saveAssessment(
            assessmentMark(brian, u"Mathematics"_s, 60, u"Term 3"_s, QString(), u"2024"_s)));
        QVERIFY(
            exec(dbm->database(),
                 u"INSERT INTO learner_class_history (student_id, academic_year, term, grade_level, stream, "
                 "recorded_at) VALUES (%1, '2025', 'Term 3', 'Grade 7 (JSS)', 'West', "
                 "'2025-12-01T10:00:00')"_s.arg(amina)));

        QTemporaryDir dir;
        const auto cardText = [&](int id, const QString &year) {
            const ReportCardAnswer answer = dbm->reportCards().fetchReportCard(id, u"Term 3"_s, year).value();
            const QString path = dir.filePath(u"card-%1-%2.pdf"_s.arg(id).arg(year));
            return answer.isReleased() && writeReportCardPdf(answer.card(), u"Term 3"_s, year, path)
                       ? foldBlanks(PdfProbe(path).text())
                       : QString();
        };
        const QString past = cardText(amina, u"2025"_s);
        QVERIFY2(past.contains(u"Grade 7 (JSS) (West)"_s) && !past.contains(u"Grade 8"_s), qPrintable(past));
        const QString unknown = cardText(brian, u"2024"_s);
        QVERIFY2(unknown.contains(u"Not on record for 2024"_s) && !unknown.contains(u"Grade 8"_s),
                 qPrintable(unknown));

        // The batch of last year's cards reads the classes as the one card does.
        const QString batch = dir.filePath(u"batch.pdf"_s);
        bool handedOut = false;
        const ReportCardSource source = [&]() -> Fetched<QList<ReportCardData>> {
            if (std::exchange(handedOut, true)) return Fetched<QList<ReportCardData>>::rows({});
            const Fetched<ReportCardBatch> read = dbm->reportCards().fetchReportCards(
                {dbm->fetchStudentById(amina).value()}, u"Term 3"_s, u"2025"_s);
            if (!read.ok()) return failedAs<QList<ReportCardData>>(read);
            return Fetched<QList<ReportCardData>>::rows(read.value().cards);
        };
        QVERIFY(writeReportCardsPdf(source, 1, u"Term 3"_s, u"2025"_s, batch));
        const QString batchText = foldBlanks(PdfProbe(batch).text());
        QVERIFY2(batchText.contains(u"Grade 7 (JSS) (West)"_s) && !batchText.contains(u"Grade 8"_s),
                 qPrintable(batchText));
    }

    void unwritablePathSaysSo() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"gone/card.pdf"_s);
        QString error;
        QVERIFY(!writeReportCardPdf(cardOf(learnerOf(u"kenyan_cbc"_s), {mark(u"Mathematics"_s, 60)}),
                                    u"Term 1"_s, u"2026"_s, path, &error));
        QCOMPARE(error, u"Unable to open PDF file for writing: %1"_s.arg(path));
        QVERIFY(!QFileInfo::exists(path));
    }
};

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    ReportCardTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_report_card.moc"
