// Fee reminder notices for a whole school in one PDF: 2,000 learners at three to a sheet with a
// 500 KB logo, the time and the peak memory of the run, against the same run with the school's
// profile and logo read and decoded afresh for every notice, as they would be without the kit's
// cache. Each sample runs in a child process of its own so that its peak resident size is its
// own; the two kinds take turns going first.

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

// One sample in this process: "<ms> <peak kB> <idle kB> <logo decodes>" on standard output.
int runOne(bool kept, int count) {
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
    const double ms = elapsedMs([&] {
        written = writeFeeNoticesPdf(learners, 3, QStringLiteral("Term 2"), QStringLiteral("15 May 2026"),
                                     QString(), QString(), dir.filePath(QStringLiteral("notices.pdf")));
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

bool measure(bool kept, int count, Sample *sample) {
    const QStringList fields =
        childSampleFields({QStringLiteral("--one"), kept ? QStringLiteral("kept") : QStringLiteral("afresh"),
                           QString::number(count)},
                          4);
    if (fields.isEmpty()) return false;
    *sample = {fields[0].toDouble(), fields[1].toLong(), fields[2].toLong(), fields[3].toInt()};
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    preferOffscreenPlatform();
    QGuiApplication app(argc, argv);
    nameBenchApplication();
    if (argc == 4 && qstrcmp(argv[1], "--one") == 0)
        return runOne(qstrcmp(argv[2], "kept") == 0, QByteArray(argv[3]).toInt());

    const int count = intArgument(argc, argv, 1, 2000);
    const int rounds = std::max(intArgument(argc, argv, 2, 3), 1);
    Report report(QStringLiteral("fee_notices"));
    Paired run;
    double worstAboveIdleMb = 0;
    int keptDecodes = 0, afreshDecodes = 0;
    bool failed = false;
    const auto sample = [&](bool kept) {
        Sample one;
        if (failed || !measure(kept, count, &one)) {
            failed = true;
            return;
        }
        (kept ? run.path : run.anchor).ms.push_back(one.ms);
        (kept ? keptDecodes : afreshDecodes) = one.decodes;
        if (kept) worstAboveIdleMb = std::max(worstAboveIdleMb, (one.peakKb - one.idleKb) / 1024.0);
    };
    for (int round = 0; round < rounds; ++round)
        inTurn(
            round, [&] { sample(false); }, [&] { sample(true); });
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
    // The ratio is kept over afresh: the cache must make the run at least three times faster.
    report.compare(QStringLiteral("fee notices PDF, %1 learners").arg(count),
                   QStringLiteral("the same run, profile and logo read afresh for every notice"), run,
                   Goal::ratioAtMost(1.0 / 3.0).andUnderMs(15000));
    report.value(QStringLiteral("peak memory above idle, worst of %1").arg(rounds), worstAboveIdleMb,
                 QStringLiteral("MB"), 30);
    return report.exitCode();
}
