// Fee reminder notices for a whole school in one PDF: 2,000 learners at three to a sheet with a
// 500 KB logo, the time and the peak memory of the run, against bare QPdfWriter sheets carrying
// the same texts and the same logo (decoded once) with no fitting, panels or colours. The cache
// of the school's profile is timed too, against the same run with the profile and logo read and
// decoded afresh for every notice. Each sample runs in a child process of its own so that its
// peak resident size is its own; the kinds take turns going first.

#include "bench/BarePdf.h"
#include "bench/BenchSupport.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Money.h"
#include "documents/kit/SchoolProfile.h"
#include "documents/notices/FeeNotices.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QRandomGenerator>
#include <QTemporaryDir>

using namespace quellora;
using namespace quellora::bench;

namespace {

// Noise barely compresses, so a square of it makes a PNG of the size a scanned crest has.
bool writeLogo(const QString &path, qint64 targetBytes) {
    QRandomGenerator random(20260313);
    const int side = int(std::sqrt(double(targetBytes) / 3.0));
    QImage image(side, side, QImage::Format_RGB888);
    for (int y = 0; y < side; ++y) {
        uchar *line = image.scanLine(y);
        for (int x = 0; x < side * 3; ++x)
            line[x] = uchar(random.bounded(256));
    }
    return image.save(path, "PNG");
}

QList<StudentRecord> school(int count) {
    QList<StudentRecord> learners;
    learners.reserve(count);
    for (int i = 1; i <= count; ++i) {
        StudentRecord learner;
        learner.id = i;
        learner.admission_no = QStringLiteral("ADM-2026-%1").arg(i, 4, 10, QLatin1Char('0'));
        learner.full_name = QStringLiteral("Learner Number %1").arg(i);
        learner.grade_level = QStringLiteral("Grade %1").arg(1 + i % 9);
        learner.stream = i % 5 == 0 ? QString() : QStringLiteral("North");
        learner.guardian_name = QStringLiteral("Guardian %1").arg(i);
        learner.guardian_phone = QStringLiteral("0722 %1").arg(i, 6, 10, QLatin1Char('0'));
        learner.balance = Money::fromCents(1000000 + 37 * i);
        learners << learner;
    }
    return learners;
}

// The texts of every notice as plain lines on A4 sheets at the kit's resolution, three notices
// to a sheet, with the logo decoded once and drawn on every notice: what such sheets cost at least.
bool writeBareSheets(const QList<StudentRecord> &learners, const QString &logoPath, const QString &path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    QPdfWriter writer(&file);
    setBareA4Page(writer, QStringLiteral("Fee Reminder Notices"));
    const QImage logo = QImage(logoPath).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter painter(&writer);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(10);
    constexpr int perSheet = 3;
    for (qsizetype i = 0; i < learners.size(); ++i) {
        const StudentRecord &learner = learners.at(i);
        const int slot = int(i % perSheet);
        if (i > 0 && slot == 0) writer.newPage();
        painter.save();
        painter.scale(writer.width() / 1000.0, writer.height() / 1414.0);
        painter.setFont(font);
        painter.setPen(Qt::black);
        const qreal y = 24 + slot * 462.0;
        painter.drawImage(QPointF(48, y + 3), logo);
        const QStringList lines = {
            QStringLiteral("GREENFIELD ACADEMY"),
            QStringLiteral("FEE PAYMENT NOTICE  \u2022  Term 2"),
            QStringLiteral("%1  (%2)").arg(learner.full_name.toUpper(), learner.admission_no),
            QStringLiteral("Grade/Stream: %1 (%2)  \u2022  Guardian: %3 (%4)")
                .arg(learner.grade_level, learner.stream.isEmpty() ? QStringLiteral("East") : learner.stream,
                     learner.guardian_name, learner.guardian_phone),
            QStringLiteral("TOTAL OUTSTANDING BALANCE:"),
            LocalizationManager::instance()->formatCurrency(learner.balance),
            QStringLiteral("Payment Instructions:"),
            QStringLiteral("Pay via the school Bursar's office or official school bank/mobile account using "
                           "Admission No: %1")
                .arg(learner.admission_no),
            QStringLiteral("Due Date: 15 May 2026"),
            QStringLiteral("Bursar Stamp & Signature"),
            QStringLiteral("\u2702  Cut Here  \u2702")};
        for (int line = 0; line < lines.size(); ++line)
            painter.drawText(QRectF(88, y + 4 + 36 * line, 860, 30), Qt::AlignLeft | Qt::AlignVCenter,
                             lines.at(line));
        painter.restore();
    }
    return painter.end();
}

// One sample in this process: "<ms> <peak kB> <idle kB> <logo decodes>" on standard output.
int runOne(const QString &kind, int count) {
    const bool kept = kind == QLatin1String("kept");
    QTemporaryDir dir;
    DatabaseManager *dbm = DatabaseManager::instance();
    if (!dbm->openDatabase(dir.filePath(QStringLiteral("bench.sqlite3")))) return 1;
    const QString logo = dir.filePath(QStringLiteral("crest.png"));
    if (!writeLogo(logo, 500 * 1024)) return 1;
    dbm->setSetting(QStringLiteral("school_logo_path"), logo);
    dbm->setSetting(QStringLiteral("school_name"), QStringLiteral("Greenfield Academy"));
    LocalizationManager::instance()->loadLocaleSettings();
    setSchoolProfileKept(kept);
    const QList<StudentRecord> learners = school(count);
    const long idleKb = peakRssKb();
    const int decodesBefore = schoolLogoDecodeCount();

    bool written = false;
    const QString output = dir.filePath(QStringLiteral("notices.pdf"));
    const double ms = elapsedMs([&] {
        if (kind == QLatin1String("bare")) {
            written = writeBareSheets(learners, logo, output);
            return;
        }
        written = writeFeeNoticesPdf(learners, 3, QStringLiteral("Term 2"), QStringLiteral("15 May 2026"),
                                     QString(), QString(), output);
    });
    if (!written) return 1;
    QTextStream(stdout) << ms << ' ' << peakRssKb() << ' ' << idleKb << ' '
                        << schoolLogoDecodeCount() - decodesBefore << Qt::endl;
    return 0;
}

struct Sample {
    double ms = 0;
    long peakKb = 0;
    long idleKb = 0;
    int decodes = 0;
};

bool measure(const QString &kind, int count, Sample *sample) {
    const QStringList fields = childSampleFields({QStringLiteral("--one"), kind, QString::number(count)}, 4);
    if (fields.isEmpty()) return false;
    *sample = {fields[0].toDouble(), fields[1].toLong(), fields[2].toLong(), fields[3].toInt()};
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    BenchGuiApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--one") == 0)
        return runOne(QString::fromLatin1(argv[2]), QByteArray(argv[3]).toInt());

    const int count = intArgument(argc, argv, 1, 2000);
    const int rounds = std::max(intArgument(argc, argv, 2, 3), 1);
    Report report(QStringLiteral("fee_notices"));
    Samples bare, kept, afresh;
    double worstAboveIdleMb = 0;
    int keptDecodes = 0, afreshDecodes = 0;
    bool failed = false;
    const auto sample = [&](const QString &kind, Samples &into, int *decodes) {
        Sample one;
        if (failed || !measure(kind, count, &one)) {
            failed = true;
            return;
        }
        into.ms.push_back(one.ms);
        if (decodes) *decodes = one.decodes;
        if (&into == &kept) worstAboveIdleMb = std::max(worstAboveIdleMb, (one.peakKb - one.idleKb) / 1024.0);
    };
    for (int round = 0; round < rounds; ++round) {
        inTurn(
            round, [&] { sample(QStringLiteral("bare"), bare, nullptr); },
            [&] { sample(QStringLiteral("kept"), kept, &keptDecodes); });
        sample(QStringLiteral("afresh"), afresh, &afreshDecodes);
    }
    if (failed) {
        report.note(QStringLiteral("a run of the fee notices failed"));
        return 1;
    }
    report.note(
        QStringLiteral("%1 learners, 3 to a sheet (%2 sheets), 500 KB logo; logo decoded %3 times with "
                       "the profile kept, %4 times without")
            .arg(count)
            .arg(feeNoticeSheetCount(count, 3))
            .arg(keptDecodes)
            .arg(afreshDecodes));
    report.compare(QStringLiteral("fee notices PDF, %1 learners").arg(count),
                   QStringLiteral("bare QPdfWriter sheets, the same texts and logo"), Paired{bare, kept},
                   Goal::ratioAtMost(2.0).andUnderMs(15000));
    // The cache must make the run at least three times faster than reading the profile afresh.
    report.compare(QStringLiteral("fee notices PDF, the profile kept"),
                   QStringLiteral("the same run, profile and logo read afresh for every notice"),
                   Paired{afresh, kept}, Goal::ratioAtMost(1.0 / 3.0));
    report.value(QStringLiteral("peak memory above idle, worst of %1").arg(rounds), worstAboveIdleMb,
                 QStringLiteral("MB"), 30);
    return report.exitCode();
}
