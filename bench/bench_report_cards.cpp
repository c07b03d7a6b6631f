// A school's report cards for one term, written as one PDF: the register and the term's marks
// read through the report-card gate a stretch at a time, every card painted, against bare
// QPdfWriter pages carrying the same texts and a QR block of the same payload drawn as plain
// rectangles, interleaved in one run. Also watches the resident memory while a batch runs: a
// batch is painted page by page and must not grow with the school.

#include "bench/BenchSupport.h"
#include "core/academics/ReportCardStore.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/learners/LearnerRecords.h"
#include "documents/codes/QrCode.h"
#include "documents/reportcards/ReportCard.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

using namespace quellora;
using namespace quellora::bench;

namespace {

const QStringList kSubjects = {QStringLiteral("Mathematics"),
                               QStringLiteral("English Language"),
                               QStringLiteral("Kiswahili Lugha"),
                               QStringLiteral("Integrated Science"),
                               QStringLiteral("Social Studies"),
                               QStringLiteral("Pre-Technical Studies"),
                               QStringLiteral("Agriculture & Nutrition"),
                               QStringLiteral("Creative Arts & Sports"),
                               QStringLiteral("Religious Education")};
const QString kTerm = QStringLiteral("Term 1");
const QString kYear = QStringLiteral("2026");
constexpr int kStretch = 100;

bool seedSchool(int learners) {
    SchoolSeeder seeder(DatabaseManager::instance()->database());
    for (int id = 1; id <= learners; ++id) {
        if (!seeder.addLearner({.id = id,
                                .admissionNo = QStringLiteral("ADM-%1").arg(id, 5, 10, QLatin1Char('0')),
                                .fullName = QStringLiteral("Learner %1 Wanjiru").arg(id),
                                .grade = QStringLiteral("Grade %1").arg(4 + id % 6),
                                .stream = id % 2 ? QStringLiteral("North") : QStringLiteral("East")}))
            return false;
        // The chosen term, and two others the card must pass over.
        for (const auto &[term, year] : {std::pair{kTerm, kYear}, std::pair{QStringLiteral("Term 3"), kYear},
                                         std::pair{kTerm, QStringLiteral("2025")}})
            for (int s = 0; s < kSubjects.size(); ++s)
                if (!seeder.addMark({.studentId = id,
                                     .subject = kSubjects.at(s),
                                     .term = term,
                                     .year = year,
                                     .examType = QStringLiteral("End-Term Exam"),
                                     .score = double(30 + (id * 7 + s * 13) % 70)}))
                    return false;
    }
    return seeder.addFeeLedger(learners * 3, learners) && seeder.commit() && seeder.analyze();
}

// The resident set of this process in kilobytes, from /proc.
long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// Every card of the register, read and written through the program's own path.
bool writeSchoolCards(const QString &path, int *pages, const std::function<void(int)> &watch = {}) {
    DatabaseManager *dbm = DatabaseManager::instance();
    const QList<StudentRecord> learners =
        dbm->fetchStudentsForUser(dbm->currentUser(), QString(), QString(), QString(), QString());
    const ReportCardStore gate = dbm->reportCards();
    qsizetype next = 0;
    *pages = 0;
    return writeReportCardsPdf(
        [&] {
            const QList<StudentRecord> stretch = learners.mid(next, kStretch);
            next += stretch.size();
            return gate.fetchReportCards(stretch, kTerm, kYear);
        },
        int(learners.size()), kTerm, kYear, path, nullptr,
        [&](int done, int) {
            *pages = done;
            if (watch) watch(done);
            return true;
        });
}

// The texts a card prints, in rows, with one font and no fitting, no panels, bars, seal or crest,
// and no temporary file: what a PDF page with this content costs at least.
void writeBarePages(const QString &path, int count) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    QPdfWriter writer(&file);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(1200);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    writer.setTitle(QStringLiteral("CBC Report Cards"));
    QPainter painter(&writer);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(11);
    for (int n = 1; n <= count; ++n) {
        if (n > 1) writer.newPage();
        painter.save();
        painter.scale(writer.width() / 1000.0, writer.height() / 1414.0);
        painter.setFont(font);
        painter.setPen(Qt::black);
        QStringList lines = {QStringLiteral("REGISTERED SCHOOL INSTITUTION"),
                             QStringLiteral("KENYAN CBC — OFFICIAL ACADEMIC REPORT CARD"),
                             QStringLiteral("Academic Year: %1").arg(kYear),
                             QStringLiteral("Term: %1").arg(kTerm),
                             QStringLiteral("LEARNER NAME: LEARNER %1 WANJIRU").arg(n),
                             QStringLiteral("ADMISSION NO: ADM-%1").arg(n, 5, 10, QLatin1Char('0'))};
        for (int s = 0; s < kSubjects.size(); ++s)
            lines << QStringLiteral("%1   %2   %3%   ME1   6   Meeting Expectations")
                         .arg(s + 1)
                         .arg(kSubjects.at(s))
                         .arg(30 + (n * 7 + s * 13) % 70);
        lines << QStringLiteral("AGGREGATE SUMMARY  •  9 Subjects Evaluated")
              << QStringLiteral("Mean: 64.0%   |   Total Points: 54 / 72   |   Grade: ME2");
        for (const char *competency : {"Communication", "Critical Thinking", "Creativity", "Citizenship",
                                       "Digital Literacy", "Learning to Learn", "Self-Efficacy"})
            lines << QString::fromLatin1(competency);
        lines << QStringLiteral("CLASS TEACHER'S SUMMATIVE REMARKS:")
              << QStringLiteral("PRINCIPAL'S ENDORSEMENT & SIGN-OFF:")
              << QStringLiteral("OFFICIAL ACADEMIC TRANSCRIPT  •  VERIFICATION REF: 0123456789ABCDEF");
        for (int i = 0; i < lines.size(); ++i)
            painter.drawText(QRectF(60, 60 + 40 * i, 700, 30), Qt::AlignLeft | Qt::AlignVCenter, lines.at(i));
        const QList<QList<bool>> matrix = encodeQrCode(
            QStringLiteral("QUELLORA|REPORT|ADM-%1|kenyan_cbc|%2|%3|64.0").arg(n).arg(kTerm, kYear));
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        const qreal m = 130.0 / (matrix.size() + 2);
        for (int r = 0; r < matrix.size(); ++r)
            for (int c = 0; c < matrix[r].size(); ++c)
                if (matrix[r][c]) painter.drawRect(QRectF(805 + (c + 1) * m, 1050 + (r + 1) * m, m, m));
        painter.restore();
    }
}

} // namespace

int main(int argc, char *argv[]) {
    preferOffscreenPlatform();
    QGuiApplication app(argc, argv);
    nameBenchApplication();
    const int learners = intArgument(argc, argv, 1, 1000);
    constexpr int kRounds = 3;

    QTemporaryDir dir;
    DatabaseManager *dbm = DatabaseManager::instance();
    if (!dbm->openDatabase(dir.filePath(QStringLiteral("bench.sqlite3")))) return 1;
    dbm->setCurrentUser(benchPrincipal());
    LocalizationManager::instance()->loadLocaleSettings();
    if (!seedSchool(learners)) return 1;

    Report report(QStringLiteral("report_cards"));
    int pages = 0;
    // Memory first, while the process has painted nothing yet: how far the resident set rises
    // above where the batch started, by a quarter of the batch and after it. Painted page by
    // page, the rest of the batch adds next to nothing to what the first quarter took.
    const long start = residentKb();
    long atQuarter = 0;
    long peak = 0;
    bool allWritten = writeSchoolCards(dir.filePath(QStringLiteral("watched.pdf")), &pages, [&](int done) {
        const long now = residentKb();
        peak = std::max(peak, now);
        if (done == learners / 4) atQuarter = peak;
    });
    report.value(QStringLiteral("resident memory added by the first quarter of the batch"),
                 double(atQuarter - start) / 1024.0, QStringLiteral("MB"), 0);
    report.value(QStringLiteral("resident memory added by the rest of the batch"),
                 double(peak - atQuarter) / 1024.0, QStringLiteral("MB"), 32);
    const Paired cards = interleave(
        kRounds, [&] { writeBarePages(dir.filePath(QStringLiteral("bare.pdf")), learners); },
        [&] {
            allWritten = writeSchoolCards(dir.filePath(QStringLiteral("cards.pdf")), &pages) && allWritten;
        });
    report.note(QStringLiteral("%1 report cards (%2 marks a card) in one PDF, %3 samples each")
                    .arg(learners)
                    .arg(kSubjects.size())
                    .arg(kRounds));
    report.compare(QStringLiteral("%1 report cards, data read included").arg(learners),
                   QStringLiteral("bare QPdfWriter pages, same texts and QR block"), cards,
                   Goal::underMs(5000).andRatioAtMost(3.0));

    if (!allWritten || pages != learners) {
        report.note(QStringLiteral("The report cards could not be written (%1 pages).").arg(pages));
        return 1;
    }
    return report.exitCode();
}
