// Vault write and open time and peak memory for a 50 MB and a 200 MB payload. Each size runs
// in a child process of its own so that its peak resident size is its own; the fixed cost is
// one key derivation per write and per open, the rest should grow with the data.

#include "core/security/Vault.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <sys/resource.h>

using namespace quellora;

namespace {

long peakRssKb() {
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int runOne(int megabytes) {
    QTextStream out(stdout);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.qlabackup"));
    const long baselineKb = peakRssKb();

    QByteArray digest;
    double writeMs = 0;
    {
        QByteArray payload(qsizetype(megabytes) * 1024 * 1024, Qt::Uninitialized);
        for (qsizetype i = 0; i < payload.size(); ++i)
            payload[i] = char((i * 131) ^ (i >> 13));
        digest = QCryptographicHash::hash(payload, QCryptographicHash::Sha256);
        VaultHeader header;
        header.school_name = QStringLiteral("Bench School");
        QElapsedTimer timer;
        timer.start();
        QString error;
        if (!writeEncryptedVault(payload, header, path, QStringLiteral("bench password"), &error)) {
            out << "write failed: " << error << Qt::endl;
            return 1;
        }
        writeMs = timer.nsecsElapsed() / 1e6;
    }

    QElapsedTimer timer;
    timer.start();
    QByteArray opened;
    QString error;
    if (!openEncryptedVault(path, QStringLiteral("bench password"), &opened, nullptr, &error)) {
        out << "open failed: " << error << Qt::endl;
        return 1;
    }
    const double openMs = timer.nsecsElapsed() / 1e6;
    if (QCryptographicHash::hash(opened, QCryptographicHash::Sha256) != digest) {
        out << "payload differs after the round trip" << Qt::endl;
        return 1;
    }
    out << writeMs << ' ' << openMs << ' ' << peakRssKb() << ' ' << baselineKb << Qt::endl;
    return 0;
}

struct Figures {
    double writeMs = 0, openMs = 0;
    long peakKb = 0, baselineKb = 0;
};

bool measure(int megabytes, Figures *figures) {
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--size"), QString::number(megabytes)});
    if (!child.waitForFinished(600000) || child.exitCode() != 0) {
        QTextStream(stdout) << "run of " << megabytes << " MB failed: " << child.readAllStandardOutput()
                            << Qt::endl;
        return false;
    }
    const QStringList fields =
        QString::fromLatin1(child.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
    if (fields.size() != 4) return false;
    figures->writeMs = fields[0].toDouble();
    figures->openMs = fields[1].toDouble();
    figures->peakKb = fields[2].toLong();
    figures->baselineKb = fields[3].toLong();
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--size") == 0) return runOne(QByteArray(argv[2]).toInt());

    QTextStream out(stdout);
    const int sizes[] = {50, 200};
    Figures figures[2];
    for (int i = 0; i < 2; ++i) {
        if (!measure(sizes[i], &figures[i])) return 1;
        const Figures &f = figures[i];
        const double payloadKb = sizes[i] * 1024.0;
        out << sizes[i] << " MB: write " << QString::number(f.writeMs, 'f', 0) << " ms, open "
            << QString::number(f.openMs, 'f', 0) << " ms, peak memory " << f.peakKb / 1024 << " MB ("
            << QString::number(f.peakKb / payloadKb, 'f', 2) << " x payload; "
            << QString::number((f.peakKb - f.baselineKb) / payloadKb, 'f', 2)
            << " x above the process baseline; target <= 3.5)\n";
    }
    const double small = figures[0].writeMs + figures[0].openMs;
    const double large = figures[1].writeMs + figures[1].openMs;
    out << "time 200 MB / 50 MB: " << QString::number(large / small, 'f', 2) << " (target <= 4.5)"
        << Qt::endl;
    return 0;
}
