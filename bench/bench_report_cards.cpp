// A school's report cards for one term, written as one PDF: the register and the term's marks
// read through the report-card gate a stretch at a time, every card painted, against bare
// QPdfWriter pages carrying the same texts (each in the font and at the place the card paints
// it, taken from the card itself before the page is timed) and a QR block of the same payload
// drawn as plain rectangles, interleaved in one run. 5,000 cards, as a large school prints at
// once; the first 1,000 of them again for growing with the batch alone: in each of five rounds
// one batch of 5,000 and, in turn with it, five of 1,000, the round's ratio being the larger
// batch against the mean of the smaller ones, and the figure the median of the rounds' ratios.
// Timed a slice at a time, every 250 cards of a 5,000 batch cost about the same, while a batch
// of seconds swings by a third between samples on a shared machine: a batch of seconds
// sometimes runs whole in one of the machine's quick spells, one of half a minute never does.
// One smaller batch a round, its median against the larger's, gave 4.52 to 5.39 in three quiet
// runs; five of them spend as long on the machine as the larger one. The bare pages are
// written in the first three rounds only, beside the larger batch and the round's first
// smaller one, each pair's ratio taken, which keeps the bench to minutes. Also watches the
// resident memory while a batch runs: a batch is painted page by page and must not grow with
// the school.

#include "bench/BarePdf.h"
#include "bench/BenchSupport.h"
#include "core/academics/ReportCardStore.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/learners/LearnerRecords.h"
#include "documents/codes/QrCode.h"
#include "documents/reportcards/ReportCard.h"

#include <QFile>
#include <QGuiApplication>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTextItem>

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
    return seeder.addFeeLedger(learners * 3, learners) && seeder.commit() &&
           analyzeSchool(DatabaseManager::instance()->database());
}

// The resident set of this process in kilobytes, from /proc.
long residentKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    return 0;
}

// The first count learners of the register as the acting user reads it.
QList<StudentRecord> registerLearners(int count) {
    DatabaseManager *dbm = DatabaseManager::instance();
    return dbm->fetchStudentsForUser(dbm->currentUser(), QString(), QString(), QString(), QString())
        .value()
        .mid(0, count);
}

// Every card of the register, read and written through the program's own path.
bool writeSchoolCards(const QString &path, int count, int *pages,
                      const std::function<void(int)> &watch = {}) {
    const QList<StudentRecord> learners = registerLearners(count);
    const ReportCardStore gate = DatabaseManager::instance()->reportCards();
    qsizetype next = 0;
    *pages = 0;
    return writeReportCardsPdf(
        [&]() -> Fetched<QList<ReportCardData>> {
            const QList<StudentRecord> stretch = learners.mid(next, kStretch);
            next += stretch.size();
            const Fetched<ReportCardBatch> read = gate.fetchReportCards(stretch, kTerm, kYear);
            if (!read.ok()) return failedAs<QList<ReportCardData>>(read);
            return Fetched<QList<ReportCardData>>::rows(read.value().cards);
        },
        int(learners.size()), kTerm, kYear, path, nullptr,
        [&](int done, int) {
            *pages = done;
            if (watch) watch(done);
            return true;
        });
}

// Takes down every text a card paints, with its font and where it stands, and nothing else.
class TextTaker : public QPaintEngine {
public:
    struct Text {
        QTransform transform;
        QPointF at;
        QString text;
        QFont font;
    };

    TextTaker() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice *) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState &) override {}
    void drawPixmap(const QRectF &, const QPixmap &, const QRectF &) override {}
    void drawImage(const QRectF &, const QImage &, const QRectF &, Qt::ImageConversionFlags) override {}
    void drawPath(const QPainterPath &) override {}
    void drawPolygon(const QPointF *, int, PolygonDrawMode) override {}
    void drawTextItem(const QPointF &at, const QTextItem &item) override {
        texts.append({painter()->transform(), at, item.text(), item.font()});
    }
    Type type() const override { return QPaintEngine::User; }

    QList<Text> texts;
};

// A page of the card's own size in its units, whose painting only takes the texts down.
class TextPage : public QPaintDevice {
public:
    QPaintEngine *paintEngine() const override { return &m_engine; }
    QList<TextTaker::Text> take() { return std::exchange(m_engine.texts, {}); }

protected:
    int metric(PaintDeviceMetric metric) const override {
        switch (metric) {
        case PdmWidth:
            return 1000;
        case PdmHeight:
            return 1414;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmNumColors:
            return INT_MAX;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        default:
            return QPaintDevice::metric(metric);
        }
    }

private:
    mutable TextTaker m_engine;
};

// The texts each card of the register prints, in the font and at the place it prints them,
// with no panels, bars, seal or crest, and the card's QR payload as plain squares: what a PDF
// page with this content costs at least. Taking the texts down from the card is not timed.
double writeBarePages(const QString &path, int count) {
    const QList<StudentRecord> learners = registerLearners(count);
    const ReportCardStore gate = DatabaseManager::instance()->reportCards();
    QElapsedTimer timer;
    qint64 timed = 0;
    const auto clocked = [&](const std::function<void()> &work) {
        timer.start();
        work();
        timed += timer.nsecsElapsed();
    };
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return 0.0;
    QPdfWriter writer(&file);
    QPainter painter;
    clocked([&] {
        setBareA4Page(writer, QStringLiteral("CBC Report Cards"));
        painter.begin(&writer);
    });
    const QTransform page = QTransform::fromScale(writer.width() / 1000.0, writer.height() / 1414.0);
    TextPage taker;
    int written = 0;
    for (qsizetype next = 0; next < learners.size(); next += kStretch) {
        const Fetched<ReportCardBatch> cards =
            gate.fetchReportCards(learners.mid(next, kStretch), kTerm, kYear);
        if (!cards.ok()) return 0.0;
        for (const ReportCardData &card : cards.value().cards) {
            {
                QPainter onTaker(&taker);
                paintReportCard(&onTaker, QRectF(0, 0, 1000, 1414), card, kTerm, kYear, QString(), QString(),
                                QString());
            }
            const QList<TextTaker::Text> texts = taker.take();
            const ReportCardFigures figures = reportCardFigures(card.learner, card.assessments);
            const QString payload = reportCardPayload(card.learner, figures, kTerm, kYear);
            clocked([&] {
                if (written++ > 0) writer.newPage();
                painter.setPen(Qt::black);
                for (const TextTaker::Text &text : texts) {
                    painter.setWorldTransform(text.transform * page);
                    painter.setFont(text.font);
                    painter.drawText(text.at, text.text);
                }
                const QList<QList<bool>> matrix = encodeQrCode(payload);
                painter.setWorldTransform(page);
                painter.setPen(Qt::NoPen);
                painter.setBrush(Qt::black);
                const qreal m = 130.0 / (matrix.size() + 2);
                for (int r = 0; r < matrix.size(); ++r)
                    for (int c = 0; c < matrix[r].size(); ++c)
                        if (matrix[r][c])
                            painter.drawRect(QRectF(805 + (c + 1) * m, 1050 + (r + 1) * m, m, m));
            });
        }
    }
    clocked([&] {
        painter.end();
        file.close();
    });
    return double(timed) / 1e6;
}

} // namespace

int main(int argc, char *argv[]) {
    BenchGuiApplication app(argc, argv);
    const int learners = intArgument(argc, argv, 1, 5000);
    const int smaller = std::max(1, learners / 5);
    constexpr int kRounds = 5;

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
    bool allWritten =
        writeSchoolCards(dir.filePath(QStringLiteral("watched.pdf")), learners, &pages, [&](int done) {
            const long now = residentKb();
            peak = std::max(peak, now);
            if (done == learners / 4) atQuarter = peak;
        });
    allWritten = allWritten && pages == learners;
    report.value(QStringLiteral("resident memory added by the first quarter of the batch"),
                 double(atQuarter - start) / 1024.0, QStringLiteral("MB"), 0);
    report.value(QStringLiteral("resident memory added by the rest of the batch"),
                 double(peak - atQuarter) / 1024.0, QStringLiteral("MB"), 32);

    // The bare pages time themselves, leaving out the taking down of the card's texts.
    constexpr int kAnchorRounds = 3;
    Paired cards;
    Paired fewer;
    const auto sample = [&](int round, int count, Paired &paired, bool withAnchor) {
        inTurn(
            round,
            [&] {
                if (withAnchor && round < kAnchorRounds)
                    paired.anchor.ms.push_back(
                        writeBarePages(dir.filePath(QStringLiteral("bare.pdf")), count));
            },
            [&] {
                paired.path.ms.push_back(elapsedMs([&] {
                    allWritten = writeSchoolCards(dir.filePath(QStringLiteral("cards.pdf")), count, &pages) &&
                                 allWritten;
                }));
                allWritten = allWritten && pages == count;
            });
    };
    // As many smaller batches in a round as make up the larger one, so that both sides of the
    // growth ratio spend as long on the machine and meet the same spells; a round's smaller
    // figure is the mean of its batches.
    const int batches = std::max(1, learners / smaller);
    Samples fewerByRound;
    // The round's further smaller batches, which have no bare pages beside them.
    Paired furtherFewer;
    for (int round = 0; round < kRounds; ++round)
        inTurn(
            round, [&] { sample(round, learners, cards, true); },
            [&] {
                double spent = 0.0;
                for (int batch = 0; batch < batches; ++batch) {
                    // The bare pages once a round, next to the round's first smaller batch.
                    Paired &into = batch == 0 ? fewer : furtherFewer;
                    sample(round + batch, smaller, into, batch == 0);
                    spent += into.path.ms.back();
                }
                fewerByRound.ms.push_back(spent / batches);
            });
    report.note(QStringLiteral("%1 report cards (%2 marks a card) in one PDF, %3 rounds of one batch of %1 "
                               "and %4 of %5, the bare pages in %6")
                    .arg(learners)
                    .arg(kSubjects.size())
                    .arg(kRounds)
                    .arg(batches)
                    .arg(smaller)
                    .arg(kAnchorRounds));
    const QString bare = QStringLiteral("bare QPdfWriter pages, the card's texts and QR block");
    // Each against the bare pages written next to it, the median of the pairs: a batch of
    // seconds and its bare pages share the machine's spell, where a median of each side alone
    // set bare pages of quick spells against batches of slow ones (2.09 one quiet run).
    report.compare(QStringLiteral("%1 report cards, data read included").arg(learners), bare, cards,
                   Goal::ratioAtMost(2.0).onPairs());
    // No time of its own: the bare pages alone take seconds on a busy machine, so the batch is
    // held to the pages it paints, not to the clock.
    report.compare(QStringLiteral("%1 report cards, data read included").arg(smaller), bare, fewer,
                   Goal::ratioAtMost(2.0).onPairs());
    report.compare(QStringLiteral("%1 report cards against %2").arg(learners).arg(smaller),
                   QStringLiteral("%1 cards").arg(smaller), Paired{fewerByRound, cards.path},
                   Goal::ratioAtMost(5.5).onPairs());

    if (!allWritten) {
        report.note(QStringLiteral("The report cards could not be written."));
        return 1;
    }
    return report.exitCode();
}
