// The demonstration document export on a fresh school file. The whole export is the program
// itself started afresh, as a user starts it, with no TeX engine on its PATH; no bare program
// does that work, so it holds the absolute goal it was given (under 5 s). The shares of its
// steps come from the same steps run in this process, the TeX run shown apart. The seed the
// export runs (the school with its logins' key derivations, the operations) is set against
// raw SQLite writing the very same rows and the nine derivations done bare.

#include "app/DemoReportExport.h"
#include "bench/BenchSupport.h"
#include "bench/DemoSeedRows.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"

#include <QApplication>
#include <QDir>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>

using namespace quellora;
using namespace quellora::bench;

namespace {

const QString kTypesetCard = QStringLiteral("/CBC_ReportCard_LaTeX_Typeset.pdf");
constexpr int kRounds = 7;

// The built program on an account of its own, with an empty PATH: no TeX engine is found.
double programRunMs(const QTemporaryDir &dir, int n) {
    const QString account = dir.filePath(QStringLiteral("account-%1").arg(n));
    const QString empty = account + QStringLiteral("/bin");
    QDir().mkpath(empty);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), account);
    env.insert(QStringLiteral("XDG_DATA_HOME"), account + QStringLiteral("/data"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), account + QStringLiteral("/config"));
    env.insert(QStringLiteral("PATH"), empty);
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    QProcess program;
    program.setProcessEnvironment(env);
    const double ms = elapsedMs([&] {
        program.start(QStringLiteral(QUELLORA_EXE),
                      {QStringLiteral("--export-demo-reports"), account + QStringLiteral("/out")});
        program.waitForFinished(120000);
    });
    const bool whole = program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0 &&
                       QDir(account + QStringLiteral("/out")).entryList(QDir::Files).size() == 11;
    return whole ? ms : -1.0;
}

int run(Report &report, const QTemporaryDir &dir) {
    FreshSchoolFiles files(dir);

    // The program run whole, one fresh account a sample after one untimed start.
    Samples program;
    for (int round = -1; round < kRounds; ++round) {
        const double ms = programRunMs(dir, round + 1);
        if (ms < 0) {
            report.note(QStringLiteral("the program did not write the eleven files in ") + dir.path());
            return 1;
        }
        if (round >= 0) program.ms.push_back(ms);
    }
    report.note(QStringLiteral("the program run afresh without TeX: min %1 ms, median %2 ms")
                    .arg(program.min(), 0, 'f', 2)
                    .arg(program.median(), 0, 'f', 2));
    report.value(QStringLiteral("demo export, the program run afresh without TeX (11 files, median ms)"),
                 program.median(), QStringLiteral("ms"), 5000);

    // Each step in this process on a fresh file; the first round warms the fonts and caches.
    QMap<QString, Samples> steps;
    QStringList order;
    Samples inProcess;
    for (int round = -1; round < kRounds; ++round) {
        if (!files.open()) return 1;
        const QString folder = dir.filePath(QStringLiteral("out-%1").arg(files.count()));
        DemoReportExport exporter(folder);
        QList<std::pair<QString, double>> taken;
        taken.append({QStringLiteral("seed"), elapsedMs([&] { exporter.seedSchool(); })});
        bool sampled = false;
        taken.append({QStringLiteral("sample read"), elapsedMs([&] { sampled = exporter.readSample(); })});
        if (!sampled) return 1;
        for (const DemoExportFile &file : exporter.files())
            taken.append({file.name, elapsedMs([&] { file.write(folder + file.name); })});
        if (round < 0) continue;
        double whole = 0.0;
        for (const auto &[name, ms] : taken) {
            if (!steps.contains(name)) order << name;
            steps[name].ms.push_back(ms);
            if (name != kTypesetCard) whole += ms;
        }
        inProcess.ms.push_back(whole);
    }
    report.note(QStringLiteral("in this process without TeX: min %1 ms, median %2 ms; median shares:")
                    .arg(inProcess.min(), 0, 'f', 2)
                    .arg(inProcess.median(), 0, 'f', 2));
    for (const QString &name : std::as_const(order)) {
        if (name == kTypesetCard) continue;
        const double median = steps[name].median();
        report.note(QStringLiteral("  %1: %2 ms (%3%)")
                        .arg(name)
                        .arg(median, 0, 'f', 2)
                        .arg(100.0 * median / inProcess.median(), 0, 'f', 1));
    }
    if (steps.contains(kTypesetCard))
        report.value(QStringLiteral("demo export, the TeX run apart (median ms)"),
                     steps[kTypesetCard].median(), QStringLiteral("ms"), 0);

    // The seed against its anchors, each on a fresh file, in turn.
    SeedComparison seeding;
    const auto seed = [&] { DemoReportExport(dir.filePath(QStringLiteral("unused"))).seedSchool(); };
    if (!compareSeedWithRawRows(files, kRounds, seed, bareLoginDerivations, &seeding)) return 1;
    report.compare(
        QStringLiteral("the export's demonstration seed with its nine logins (%1 rows)").arg(seeding.rows),
        QStringLiteral("nine bare PBKDF2 derivations and raw SQLite writing the same rows"), seeding.timings,
        Goal::none());
    return 0;
}

} // namespace

int main(int argc, char *argv[]) {
    BenchApplication app(argc, argv);
    Report report(QStringLiteral("demo_export"));
    QTemporaryDir dir;
    const int failed = run(report, dir);
    DatabaseManager::instance()->closeDatabase();
    if (failed) report.note(QStringLiteral("the export could not be run in ") + dir.path());
    return failed ? failed : report.exitCode();
}
