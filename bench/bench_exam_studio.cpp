// Opening the exam studio for the first time: the window builds the page when it is first
// chosen, shows it, and the page then analyses the whole school for the current term. Each
// sample opens it so, in a page stack shown once as the window's is: the building and the first
// showing (the show, its read and the analyzer's cards and registers filled and painted) are
// timed apart, and the opening is the two together. They are timed against the cohort analysis
// alone and against the analysis's own reads run bare through SQLite on the same connection
// (recorded as the analysis runs them, so they change when its reads do), the three taking
// turns sample by sample.
// On the generated five-year school (2,000 active and 3,000 former learners, 360,000 marks) the
// first showing must stay within 1.5 times of the analysis, of the pairs, and the opening under
// 500 ms. On a school of 20,000 learners (720,000 marks of the year, 240,000 of them in the
// term) the opening must take under a second, of its least sample, and the first showing stay
// within 1.2 times of the analysis, on the minimums of the rounds since both sides swing: the
// page adds its widgets, never a read of its own and never a register measured or built whole.
// The page's building, and the first choice of each tab it builds only when chosen (the Question
// Paper Builder, the AI key), read nothing of the school and are bounded on their own, so that a
// pause in them is not lost in an opening the analysis decides.
// That school's opening is also taken in a fresh process, as a user opening the studio meets
// it: it is timed, first statements, fonts and all, against the same analysis run again in that
// process just after (at most 1.5 times it, of the pairs). Its showing may keep at most 30 MB
// more resident memory than the page built held, once the page has shown and the event loop
// has settled (the page's own memory is printed apart), with the connection's page cache
// already filled by earlier reads (as the window's own leave it); the same from a cold
// connection, whose cache the showing fills, is printed beside it.

#include "bench/BenchSupport.h"
#include "bench/PageSchool.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "services/exams/ExamAnalyzerEngine.h"
#include "ui/pages/PageTable.h"
#include "ui/pages/exams/ExamAnalyzerTab.h"
#include "ui/pages/exams/ExamStudioPage.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QSqlQuery>
#include <QStackedWidget>
#include <QTemporaryDir>

#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>

using namespace quellora;
using namespace quellora::bench;

namespace {

const QString kYear = QStringLiteral("2026");
const QString kTerm = QStringLiteral("Term 1");
constexpr int kWideSchool = 20000;
// Twelve marks a term (the nine learning areas and three openers), three terms of the year.
constexpr int kMarksPerLearnerYear = 36;
constexpr int kMemorySamples = 3;
// Bounds of what is built from nothing the school holds, on the least of the rounds: each a little
// under what it takes on a quiet machine with 30 ms more, so that such a pause in it misses.
constexpr double kBuildingMs = 35.0;
constexpr double kBuilderTabMs = 85.0;
constexpr double kKeyTabMs = 50.0;

bool seedWideSchool(int learners) {
    SchoolSeeder seeder(DatabaseManager::instance()->database());
    for (int id = 1; id <= learners; ++id) {
        Learner learner = schoolLearner(id);
        learner.admissionNo = QStringLiteral("ADM-%1").arg(id, 6, 10, QLatin1Char('0'));
        learner.gender = id % 2 ? QStringLiteral("Female") : QStringLiteral("Male");
        if (!seeder.addLearner(learner)) return false;
    }
    const QStringList &subjects = schoolSubjects();
    for (qint64 k = 0; k < qint64(learners) * kMarksPerLearnerYear; ++k) {
        const int slot = int(k / learners);
        if (!seeder.addMark({.studentId = 1 + int(k % learners),
                             .subject = subjects.at((slot / 3) % subjects.size()),
                             .term = QStringLiteral("Term %1").arg(1 + slot % 3),
                             .year = kYear,
                             .examType = slot / 3 < subjects.size() ? QStringLiteral("End Term")
                                                                    : QStringLiteral("Opener"),
                             .score = double((k * 37) % 101)}))
            return false;
    }
    return seeder.commit();
}

// The window's page stack, with a stand-in page on screen as the window keeps one for each page
// not yet built; made and shown once, untimed. Opening the studio is what the window does when
// it is first chosen: the page built by the window's own builder and put in the stack, then
// shown and refreshed, up to the first showing painted.
class Studio {
public:
    Studio() {
        m_stack.addWidget(new QWidget(&m_stack));
        m_stack.resize(1122, 640);
        m_stack.show();
        QApplication::processEvents();
    }
    // Back to the stand-in, the last page gone and the window with nothing left to do: as the
    // window stands when a page is chosen from its side menu, its current page drawn. Untimed: it
    // is no part of opening the next page. The last page's teardown left the stand-in's repaint
    // queued ahead of everything the next page asked for, and every page after the first was
    // drawn twice, which the window never does.
    void leave() {
        m_stack.setCurrentIndex(0);
        delete m_page;
        m_page = nullptr;
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        QApplication::processEvents();
    }
    // The page built anew, as the window's builder builds it.
    void build() {
        m_page = pageEntry(ExamStudioPageIndex)->create(&m_stack);
        m_stack.addWidget(m_page);
    }
    // The number of marks the page analysed.
    int showFirst() {
        m_stack.setCurrentWidget(m_page);
        m_page->refreshNow();
        // Twice: the rows on screen are sized to their text once the view has laid itself out.
        QApplication::processEvents();
        QApplication::processEvents();
        return qobject_cast<ExamStudioPage *>(m_page)->analyzer()->analysis().entryCount;
    }
    // Built and shown: the whole opening.
    int open() {
        leave();
        build();
        return showFirst();
    }
    // The tab at index chosen for the first time, drawn: a tab built when first chosen is built.
    void choose(int index) {
        m_page->selectTab(index);
        QApplication::processEvents();
        QApplication::processEvents();
    }
    void reset() {
        delete m_page;
        m_page = nullptr;
    }

private:
    QStackedWidget m_stack;
    Page *m_page = nullptr;
};

int analyseAlone() {
    const Fetched<ExamAnalysisResult> analysis =
        ExamAnalyzerEngine::instance()->analyzeExamResults(QString(), kTerm, 75.0);
    return analysis.ok() ? analysis.value().entryCount : -1;
}

// A school's first showings, and the two anchors taken in turn with them sample by sample: the
// analysis alone, and the analysis's own reads run bare through SQLite on the same connection.
struct Showings {
    Paired againstAnalysis;
    // The page's building alone, and with its first showing, sample by sample.
    Samples building;
    Samples opening;
    Samples reads;

    Paired openingAgainstAnalysis() const { return {againstAnalysis.anchor, opening}; }
    Paired openingAgainstReads() const { return {reads, opening}; }
};

// Builds the page, then shows it, each timed: the showing into showings' path, the two together
// into its opening.
int openTimed(Studio &studio, Showings &showings) {
    studio.leave();
    Samples built;
    sampleInto(built, [&] { studio.build(); });
    int shown = 0;
    Samples &showing = showings.againstAnalysis.path;
    sampleInto(showing, [&] { shown = studio.showFirst(); });
    showings.building.ms.push_back(built.ms.back());
    showings.opening.ms.push_back(built.ms.back() + showing.ms.back());
    showings.opening.cpuMs.push_back(built.cpuMs.back() + showing.cpuMs.back());
    return shown;
}

// The first showing against its anchors, a fresh page for each sample, the three taking turns
// at going first; false when the analysis found no marks or the bare reads failed.
bool timeFirstShowing(int rounds, Showings &showings) {
    QSqlDatabase db = DatabaseManager::instance()->database();
    // Recorded as the analysis reads a second time, as every sample after the first does.
    int entries = analyseAlone();
    RawStatements reads(sqliteHandle(db), recordedReads(db, [&] { entries += analyseAlone(); }));
    Studio studio;
    int shown = studio.open();
    int rows = reads.run();
    for (int round = 0; round < rounds; ++round) {
        const std::array<std::function<void()>, 3> sides = {
            [&] { sampleInto(showings.againstAnalysis.anchor, [&] { entries += analyseAlone(); }); },
            [&] { shown += openTimed(studio, showings); },
            [&] { sampleInto(showings.reads, [&] { rows = std::min(rows, reads.run()); }); }};
        for (std::size_t n = 0; n < sides.size(); ++n)
            sides.at((std::size_t(round) + n) % sides.size())();
    }
    return entries > 0 && shown > 0 && reads.ok() && rows > 0;
}

// What the process holds now, in KiB: resident pages, and the heap's bytes in use.
long residentKb() {
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly)) return 0;
    return statm.readAll().split(' ').value(1).toLong() * (sysconf(_SC_PAGESIZE) / 1024);
}

long heapInUseKb() {
    const struct mallinfo2 info = mallinfo2();
    return long((info.uordblks + info.hblkhd) / 1024);
}

// Runs the event loop until it has had nothing to do for a while: queued reads, deferred
// deletes and the rows measured as they come into view are all behind us.
void settle() {
    QElapsedTimer quiet;
    quiet.start();
    while (quiet.elapsed() < 300) {
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
}

// A child's sample: the studio built on the school at path as the window builds it, then its
// first showing. Prints the resident and heap KiB kept after it and the resident peak above the
// start, as "kept heapKept peak". With warm, the connection's page cache is filled first, as
// the window's earlier reads leave it: it is held to its size by the database's own setting,
// whichever page reads, and is no part of what the studio keeps.
int firstShowingMemory(const QString &path, bool warm) {
    nameBenchApplication();
    loadApplicationFonts();
    applyLightTheme(qApp);
    DatabaseManager *dbm = DatabaseManager::instance();
    dbm->setCurrentUser(benchPrincipal());
    if (!dbm->openDatabase(path)) return 1;
    if (warm && !QSqlQuery(dbm->database())
                     .exec(QStringLiteral("SELECT COUNT(*) FROM assessments a JOIN students s ON "
                                          "s.id = a.student_id WHERE length(a.teacher_remarks) >= 0")))
        return 1;
    Studio studio;
    settle();
    const long beforeBuilding = residentKb();
    // The opening is timed whole; what the showing keeps is counted from the page built, so
    // that the widgets' own memory, printed apart, is not taken for what the analysis holds.
    const double buildMs = elapsedMs([&] { studio.build(); });
    const long resident = residentKb();
    const long heap = heapInUseKb();
    int shown = 0;
    const double ms = buildMs + elapsedMs([&] { shown = studio.showFirst(); });
    if (shown == 0) return 1;
    settle();
    const long kept = residentKb() - resident;
    const long heapKept = heapInUseKb() - heap;
    const long peak = peakRssKb() - resident;
    // The same analysis once more, in the same process moments later: what the first showing
    // is held against, so that the first time's own costs count.
    int analysed = 0;
    const double again = elapsedMs([&] { analysed = analyseAlone(); });
    if (analysed <= 0) return 1;
    QTextStream(stdout) << kept << ' ' << heapKept << ' ' << peak << ' ' << QString::number(ms, 'f', 3) << ' '
                        << QString::number(again, 'f', 3) << ' ' << resident - beforeBuilding << Qt::endl;
    studio.reset();
    dbm->closeDatabase();
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    preferOffscreenPlatform();
    QApplication app(argc, argv);
    if (argc > 3 && QString::fromLatin1(argv[1]) == QStringLiteral("--memory"))
        return firstShowingMemory(QString::fromLocal8Bit(argv[2]),
                                  QString::fromLatin1(argv[3]) == QStringLiteral("warm"));

    Report report(QStringLiteral("exam studio"));
    QTemporaryDir dir;
    DatabaseManager *dbm = DatabaseManager::instance();
    const int rounds = std::max(5, intArgument(argc, argv, 1, 12));
    const int wideLearners = intArgument(argc, argv, 2, kWideSchool);
    if (!openLargePageSchool(report, dir.filePath(QStringLiteral("large.sqlite3"))) ||
        !dbm->setSetting(QStringLiteral("academic_year"), kYear))
        return 1;
    Showings large;
    if (!timeFirstShowing(rounds, large)) {
        report.note(QStringLiteral("the analysis found no marks"));
        return 1;
    }
    // The question paper builder and the key tab are built when first chosen, not with the page:
    // what choosing each the first time then takes is shown beside the opening.
    {
        Studio studio;
        std::vector<double> builder, keys;
        for (int round = 0; round < rounds; ++round) {
            studio.open();
            builder.push_back(elapsedMs([&] { studio.choose(1); }));
            keys.push_back(elapsedMs([&] { studio.choose(2); }));
        }
        // Each tab is built from nothing the school holds: the least of its rounds, which a loaded
        // machine leaves where a quiet one puts it, is bounded, tight enough that a pause of
        // 30 ms in its building misses.
        report.value(QStringLiteral("the Question Paper Builder tab chosen the first time, %1, least of %2")
                         .arg(kLarge.name)
                         .arg(rounds),
                     *std::min_element(builder.begin(), builder.end()), QStringLiteral("ms"), kBuilderTabMs);
        report.value(QStringLiteral("the AI Key Configuration tab chosen the first time, %1, least of %2")
                         .arg(kLarge.name)
                         .arg(rounds),
                     *std::min_element(keys.begin(), keys.end()), QStringLiteral("ms"), kKeyTabMs);
    }
    dbm->closeDatabase();

    const QString widePath = dir.filePath(QStringLiteral("wide.sqlite3"));
    const QString wideName =
        QStringLiteral("%1 learners").arg(QLocale(QLocale::English).toString(wideLearners));
    QElapsedTimer seeding;
    seeding.start();
    if (!dbm->openDatabase(widePath) || !seedWideSchool(wideLearners) ||
        !dbm->setSetting(QStringLiteral("academic_year"), kYear)) {
        report.note(QStringLiteral("cannot seed the school of %1").arg(wideName));
        return 1;
    }
    report.note(QStringLiteral("school of %1 seeded in %2 s").arg(wideName).arg(seeding.elapsed() / 1000.0));
    Showings wide;
    if (!timeFirstShowing(rounds, wide)) {
        report.note(QStringLiteral("the analysis found no marks"));
        return 1;
    }
    dbm->closeDatabase();

    const QString analysisName = QStringLiteral("analyzeExamResults alone");
    const QString readsName = QStringLiteral("raw SQLite, the analysis's own reads");
    const QString showing = QStringLiteral("first showing of the exam studio, %1");
    const QString opening = QStringLiteral("opening the exam studio (built and shown), %1");
    // Of the pairs taken side by side: at load 3 the ratio of medians read 1.53 where the
    // samples' own ratios held steady, a busy spell having stretched some rounds of one side.
    // The page reads nothing as it is built: its building is held on its own, so that a pause in
    // it is not hidden in an opening that the analysis decides.
    for (const auto &[name, timed] : {std::pair{QString(kLarge.name), &large}, std::pair{wideName, &wide}})
        report.value(QStringLiteral("building the exam studio page, %1, least of %2").arg(name).arg(rounds),
                     timed->building.min(), QStringLiteral("ms"), kBuildingMs);
    report.compare(showing.arg(kLarge.name), analysisName, large.againstAnalysis,
                   Goal::ratioAtMost(1.5).onPairs());
    report.compare(opening.arg(kLarge.name), analysisName, large.openingAgainstAnalysis(),
                   Goal::underMs(500).onPairs());
    report.compare(opening.arg(kLarge.name), readsName, large.openingAgainstReads(), Goal::none());
    report.compare(showing.arg(wideName), analysisName, wide.againstAnalysis,
                   Goal::ratioAtMost(1.2).onMinimums());
    report.compare(opening.arg(wideName), analysisName, wide.openingAgainstAnalysis(),
                   Goal::none().onMinimums());
    report.compare(opening.arg(wideName), readsName, wide.openingAgainstReads(),
                   Goal::underMs(1000).onMinimums());

    // Each sample in a process of its own, so that no earlier page or analysis has shaped the heap.
    for (const bool warm : {true, false}) {
        std::vector<double> kept, heapKept, peak, built;
        Paired first;
        for (int sample = 0; sample < kMemorySamples; ++sample) {
            const QStringList fields =
                childSampleFields({QStringLiteral("--memory"), widePath,
                                   warm ? QStringLiteral("warm") : QStringLiteral("cold")},
                                  6);
            if (fields.isEmpty()) {
                report.note(QStringLiteral("the first showing in a fresh process failed"));
                return 1;
            }
            kept.push_back(fields.at(0).toDouble() / 1024.0);
            heapKept.push_back(fields.at(1).toDouble() / 1024.0);
            peak.push_back(fields.at(2).toDouble() / 1024.0);
            first.path.ms.push_back(fields.at(3).toDouble());
            first.anchor.ms.push_back(fields.at(4).toDouble());
            built.push_back(fields.at(5).toDouble() / 1024.0);
        }
        const QString start = warm ? QStringLiteral("the connection's page cache already full")
                                   : QStringLiteral("the connection's page cache filled by it");
        report.value(QStringLiteral("resident memory kept after the first showing, %1, %2 (median of %3)")
                         .arg(wideName, start)
                         .arg(kMemorySamples),
                     medianMs(kept), QStringLiteral("MB"), warm ? 30 : 0);
        report.value(QStringLiteral("resident memory of the page built, %1, %2").arg(wideName, start),
                     medianMs(built), QStringLiteral("MB"), 0);
        report.value(QStringLiteral("heap in use kept after the first showing, %1, %2").arg(wideName, start),
                     medianMs(heapKept), QStringLiteral("MB"), 0);
        report.value(QStringLiteral("resident peak during the first showing, %1, %2").arg(wideName, start),
                     medianMs(peak), QStringLiteral("MB"), 0);
        report.compare(QStringLiteral("opening in a fresh process, %1, %2").arg(wideName, start),
                       QStringLiteral("the analysis again in that process"), first,
                       warm ? Goal::ratioAtMost(1.5).onPairs() : Goal::none().onPairs());
    }
    return report.exitCode();
}
