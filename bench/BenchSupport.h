// What the benches have in common: samples taken interleaved with an anchor (the same work
// done by raw SQLite, bare OpenSSL or a bare Qt widget), the summary line each measure prints,
// the principal they act as, and a school written straight through prepared statements. The
// seeding goes around the production writers on purpose: those check and audit every row, and
// a bench times what comes after.
#pragma once

#include "core/academics/ClassRanking.h"
#include "core/accounts/UserRecord.h"
#include "core/database/DatabaseManager.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QTextStream>
#include <QTimer>
#include <QVariant>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <vector>

#include <sys/resource.h>
#include <time.h>

namespace quellora::bench {

// One sample, never an average, so that a single slow run caught by the scheduler does not
// move the figure; with an even count the upper of the two middle samples.
// "Subject 0" to "Subject <count - 1>" as the school's active subjects: marks the program files
// go only under the school's subjects, so a bench's marks are filed, not refused. Untimed set-up.
inline bool holdNumberedSubjects(const QSqlDatabase &db, int count) {
    for (int i = 0; i < count; ++i) {
        QSqlQuery row(db);
        row.prepare(
            QStringLiteral("INSERT OR IGNORE INTO school_subjects (code, name, department, sort_order, "
                           "created_at) VALUES (?, ?, 'General', ?, '2026-01-01T08:00:00')"));
        row.addBindValue(QStringLiteral("NUM-%1").arg(i));
        row.addBindValue(QStringLiteral("Subject %1").arg(i));
        row.addBindValue(i + 1);
        if (!row.exec()) return false;
    }
    return true;
}

inline double medianMs(std::vector<double> samples) {
    if (samples.empty()) return 0.0;
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

inline double elapsedMs(const std::function<void()> &work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

// The processor time the calling thread has used, in milliseconds.
inline double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The timings of one measure in milliseconds. The minimum is what the code costs when nothing
// else gets in the way; the median is what a user meets. Where the samples were taken in turn
// with an anchor (sampleInTurn, interleave), cpuMs holds the processor time the bench's thread
// spent in each: what the code did, without the time it stood preempted or waited on the disk.
struct Samples {
    std::vector<double> ms;
    std::vector<double> cpuMs;

    double min() const { return ms.empty() ? 0.0 : *std::min_element(ms.begin(), ms.end()); }
    double median() const { return medianMs(ms); }
};

// Times work both ways into samples: the clock on the wall and the thread's processor time.
inline void sampleInto(Samples &samples, const std::function<void()> &work) {
    const double cpuBefore = threadCpuMs();
    QElapsedTimer timer;
    timer.start();
    work();
    const double wallMs = double(timer.nsecsElapsed()) / 1e6;
    samples.cpuMs.push_back(threadCpuMs() - cpuBefore);
    samples.ms.push_back(wallMs);
}

// A measure and its anchor, sampled in turn.
struct Paired {
    Samples anchor;
    Samples path;

    double ratio() const { return anchor.median() > 0.0 ? path.median() / anchor.median() : 0.0; }
    // What each side costs when nothing gets in its way: for an anchor whose own time swings from
    // sample to sample, where a ratio of medians would pass on one quiet run and miss on the next.
    double minRatio() const { return anchor.min() > 0.0 ? path.min() / anchor.min() : 0.0; }
    // The median of the ratios of the samples taken side by side, sample n of the path against
    // sample n of the anchor: for work whose pace the machine sets for both sides at once, in
    // spells longer than a round (a clock that drops for seconds, a neighbour's burst), where
    // the two minimums may come from two different spells and their ratio measures the spells.
    double pairedRatio() const {
        std::vector<double> ratios;
        const std::size_t count = std::min(anchor.ms.size(), path.ms.size());
        for (std::size_t n = 0; n < count; ++n)
            if (anchor.ms[n] > 0.0) ratios.push_back(path.ms[n] / anchor.ms[n]);
        return medianMs(ratios);
    }
    // The median of what each path sample took beyond the anchor sample beside it: for a fixed
    // cost added to every request, which a ratio alone lets through once a busy machine has
    // stretched both sides.
    double pairedExtraMs() const {
        std::vector<double> extras;
        const std::size_t count = std::min(anchor.ms.size(), path.ms.size());
        for (std::size_t n = 0; n < count; ++n)
            extras.push_back(path.ms[n] - anchor.ms[n]);
        return medianMs(extras);
    }
    // What the path spent off the processor (waiting: a sleep, a lock, the disk, a preemption)
    // beyond the anchor, of the least each side waited in any one sample: a wait added to every
    // sample of the path raises its least wait by as much, while the preemptions a loaded machine
    // deals out catch some samples of either side and leave the least of them where it was. A
    // goal on the processor time alone would not see a wait added to the path; this does.
    double leastWaitExtraMs() const { return leastWaitMs(path) - leastWaitMs(anchor); }
    static double leastWaitMs(const Samples &samples) {
        double least = 0.0;
        const std::size_t count = std::min(samples.ms.size(), samples.cpuMs.size());
        for (std::size_t n = 0; n < count; ++n)
            least =
                n == 0 ? samples.ms[n] - samples.cpuMs[n] : std::min(least, samples.ms[n] - samples.cpuMs[n]);
        return least;
    }
    // The same samples counted in the thread's processor time instead of the wall clock; empty
    // where they were not timed that way.
    Paired threadCpu() const {
        Paired cpu;
        cpu.anchor.ms = anchor.cpuMs;
        cpu.path.ms = path.cpuMs;
        return cpu;
    }
};

// The same samples in another unit: per item when one sample did `count` items.
inline Paired perItem(Paired paired, int count) {
    for (std::vector<double> *samples : {&paired.anchor.ms, &paired.path.ms})
        for (double &ms : *samples)
            ms /= count;
    return paired;
}

// One round of a loop whose samples need set-up of their own, timed by the two callables
// themselves: the anchor first in even rounds and the path first in odd ones, as interleave()
// takes them.
inline void inTurn(int round, const std::function<void()> &anchor, const std::function<void()> &path) {
    if (round % 2) {
        path();
        anchor();
    } else {
        anchor();
        path();
    }
}

// The same, each callable timed whole into its side of paired.
inline void sampleInTurn(int round, Paired &paired, const std::function<void()> &anchor,
                         const std::function<void()> &path) {
    inTurn(
        round, [&] { sampleInto(paired.anchor, anchor); }, [&] { sampleInto(paired.path, path); });
}

// Runs the anchor and the program's path alternately, one untimed round of both first, so that
// the two share the caches, the clock speed and whatever else the machine is doing at the time:
// a ratio of two figures taken minutes apart measures the machine as much as the code. Which
// of the two goes first changes every round, so neither always inherits the other's leftovers.
inline Paired interleave(int rounds, const std::function<void()> &anchor, const std::function<void()> &path) {
    anchor();
    path();
    Paired paired;
    for (int round = 0; round < rounds; ++round)
        sampleInTurn(round, paired, anchor, path);
    return paired;
}

// What a measure must meet, as it was asked of the code it times; a bound left at zero is
// no bound. A rate is worked out from the median: `units` done by one sample.
struct Goal {
    double maxMedianMs = 0.0;
    double maxRatio = 0.0;
    double minRatio = 0.0;
    double minRate = 0.0;
    // At most this many milliseconds beyond the anchor, of paired samples (Paired::pairedExtraMs).
    double maxExtraMs = 0.0;
    double units = 0.0;
    QString unit;
    // The ratio is taken of the two minimums instead of the medians (see Paired::minRatio), and
    // the bound in milliseconds of the path's least sample: a loaded machine stretches some
    // samples and leaves the least of them where a quiet one puts it. Such a measure takes at
    // least five rounds.
    bool minimums = false;
    // The ratio is the median of the paired samples' ratios instead (see Paired::pairedRatio).
    bool pairs = false;
    // Every figure, the bounds in milliseconds too, is taken of the thread's processor time
    // (Samples::cpuMs) instead of the wall clock. Only for pure computing or painting on the
    // bench's own thread, never a path that touches the disk, a lock, another thread or the event
    // loop: for samples of a few milliseconds, whose wall time a loaded machine decides by when it
    // preempts the bench, so that the same code has the same verdict at load 2 and at load 15.
    // The path may then wait beyond its anchor (Paired::leastWaitExtraMs) no more than its ratio
    // lets it take beyond the anchor's processor time (a tenth of it without a ratio), so that a
    // sleep or a lock added to it fails the goal as the same time spent computing would.
    bool cpu = false;
    static constexpr double kWaitShareWithoutRatio = 0.1;

    static Goal none() { return {}; }
    static Goal underMs(double ms) { return Goal().andUnderMs(ms); }
    static Goal ratioAtMost(double ratio) { return Goal().andRatioAtMost(ratio); }
    static Goal ratioBetween(double low, double high) {
        Goal goal = Goal().andRatioAtMost(high);
        goal.minRatio = low;
        return goal;
    }
    // At least `rate` units a second, a sample doing `perSample` of them.
    static Goal rateAtLeast(double rate, double perSample, const QString &unitName) {
        Goal goal = shownAsRate(perSample, unitName);
        goal.minRate = rate;
        return goal;
    }
    // No bound, but the figure shown as a rate too.
    static Goal shownAsRate(double perSample, const QString &unitName) {
        Goal goal;
        goal.units = perSample;
        goal.unit = unitName;
        return goal;
    }
    Goal andUnderMs(double ms) const {
        Goal goal = *this;
        goal.maxMedianMs = ms;
        return goal;
    }
    Goal andRatioAtMost(double ratio) const {
        Goal goal = *this;
        goal.maxRatio = ratio;
        return goal;
    }
    Goal andExtraAtMostMs(double ms) const {
        Goal goal = *this;
        goal.maxExtraMs = ms;
        return goal;
    }
    Goal onMinimums() const {
        Goal goal = *this;
        goal.minimums = true;
        return goal;
    }

    Goal onPairs() const {
        Goal goal = *this;
        goal.pairs = true;
        return goal;
    }
    Goal onThreadCpu() const {
        Goal goal = *this;
        goal.cpu = true;
        return goal;
    }
    // The samples the goal is judged on.
    Paired judged(const Paired &paired) const { return cpu ? paired.threadCpu() : paired; }

    bool isSet() const {
        return maxMedianMs > 0.0 || maxRatio > 0.0 || minRatio > 0.0 || minRate > 0.0 || maxExtraMs > 0.0;
    }
    double rate(const Samples &samples) const {
        return samples.median() > 0.0 ? units * 1000.0 / samples.median() : 0.0;
    }
    double ratioOf(const Paired &paired) const {
        return pairs ? paired.pairedRatio() : minimums ? paired.minRatio() : paired.ratio();
    }
    // What a goal on the processor time lets the path wait beyond its anchor: the share of the
    // anchor's own time its ratio allows.
    double mostWaitMs(const Paired &cpuTimed) const {
        return (maxRatio > 1.0 ? maxRatio - 1.0 : kWaitShareWithoutRatio) * cpuTimed.anchor.median();
    }
    // What the bound in milliseconds is taken of.
    double boundedTime(const Samples &path) const { return minimums ? path.min() : path.median(); }
    bool metBy(const Paired &timed) const {
        const Paired paired = judged(timed);
        // Samples not timed on the thread's clock meet no goal taken of it.
        if (cpu && (paired.path.ms.empty() || paired.anchor.ms.empty())) return false;
        if (cpu && timed.leastWaitExtraMs() > mostWaitMs(paired)) return false;
        return (maxMedianMs <= 0.0 || boundedTime(paired.path) < maxMedianMs) &&
               (maxRatio <= 0.0 || ratioOf(paired) <= maxRatio) &&
               (minRatio <= 0.0 || ratioOf(paired) >= minRatio) &&
               (minRate <= 0.0 || rate(paired.path) >= minRate) &&
               (maxExtraMs <= 0.0 || paired.pairedExtraMs() <= maxExtraMs);
    }
    QString text() const {
        QStringList parts;
        if (maxMedianMs > 0.0)
            parts << QStringLiteral("%1 < %2 ms")
                         .arg(minimums ? QStringLiteral("least") : QStringLiteral("median"))
                         .arg(maxMedianMs);
        if (minRatio > 0.0 && maxRatio > 0.0)
            parts << QStringLiteral("ratio %1-%2").arg(minRatio).arg(maxRatio);
        else if (maxRatio > 0.0)
            parts << QStringLiteral("ratio <= %1").arg(maxRatio);
        else if (minRatio > 0.0)
            parts << QStringLiteral("ratio >= %1").arg(minRatio);
        if (minRate > 0.0) parts << QStringLiteral(">= %1 %2/s").arg(minRate).arg(unit);
        if (maxExtraMs > 0.0) parts << QStringLiteral("at most %1 ms beyond it").arg(maxExtraMs);
        QString statistic = pairs      ? QStringLiteral("of paired samples")
                            : minimums ? QStringLiteral("of minimums")
                                       : QString();
        if (cpu)
            statistic =
                (statistic.isEmpty() ? QStringLiteral("thread CPU time")
                                     : QStringLiteral("thread CPU time, ") + statistic) +
                QStringLiteral(", its least wait at most %1 % of the anchor's time beyond the anchor's")
                    .arg(100.0 * (maxRatio > 1.0 ? maxRatio - 1.0 : kWaitShareWithoutRatio));
        if (!statistic.isEmpty()) parts << statistic;
        if (!isSet())
            return statistic.isEmpty() ? QStringLiteral("none (shown only)")
                                       : QStringLiteral("none (shown only), ") + statistic;
        return parts.join(QStringLiteral(", "));
    }
};

// Prints each measure twice: a line for people, and a tab-separated line starting "@summary"
// that scripts/run-benches.sh gathers into the one table `make bench` ends with.
class Report {
public:
    explicit Report(const QString &bench) : m_bench(bench), m_out(stdout) {}

    // A goal taken of the thread's processor time has the figures shown in it as well.
    void compare(const QString &measure, const QString &anchorName, const Paired &timed, const Goal &goal) {
        const bool met = goal.metBy(timed);
        const Paired paired = goal.judged(timed);
        QString figure;
        if (goal.units > 0.0)
            figure =
                QStringLiteral("%1 %2/s").arg(QString::number(goal.rate(paired.path), 'f', 0), goal.unit);
        m_out << measure << (goal.cpu ? ", thread CPU time" : "") << ": min " << ms(paired.path.min())
              << ", median " << ms(paired.path.median()) << " over " << paired.path.ms.size() << " samples";
        if (!figure.isEmpty()) m_out << " (" << figure << ")";
        m_out << "; " << anchorName << ": min " << ms(paired.anchor.min()) << ", median "
              << ms(paired.anchor.median()) << "; ratio " << QString::number(goal.ratioOf(paired), 'f', 2);
        if (goal.maxExtraMs > 0.0) m_out << "; beyond it " << ms(paired.pairedExtraMs());
        if (goal.cpu)
            m_out << "; on the wall clock: median " << ms(timed.path.median()) << " against "
                  << ms(timed.anchor.median()) << ", least wait " << ms(timed.leastWaitExtraMs())
                  << " beyond it (at most " << ms(goal.mostWaitMs(paired)) << ")";
        m_out << "; goal " << goal.text() << (goal.isSet() ? met ? " met" : " MISSED" : "") << Qt::endl;
        summary(measure, QString::number(paired.path.min(), 'f', 2),
                QString::number(paired.path.median(), 'f', 2), anchorName,
                QString::number(paired.anchor.median(), 'f', 2),
                QString::number(goal.ratioOf(paired), 'f', 2), figure, goal.text(), verdict(goal, met));
    }

    // A figure that is not a time (a peak memory, a count): at most `limit`, unless limit is 0.
    void value(const QString &measure, double value, const QString &unit, double limit) {
        const bool met = limit <= 0.0 || value <= limit;
        const QString goal = limit > 0.0 ? QStringLiteral("<= %1 %2").arg(limit).arg(unit)
                                         : QStringLiteral("none (shown only)");
        const QString figure = QStringLiteral("%1 %2").arg(QString::number(value, 'f', 2), unit);
        m_out << measure << ": " << figure << "; goal " << goal
              << (limit > 0.0 ? met ? " met" : " MISSED" : "") << Qt::endl;
        summary(measure, QString(), QString(), QString(), QString(), QString(), figure, goal,
                limit > 0.0 ? (met ? QStringLiteral("met") : QStringLiteral("MISSED")) : QStringLiteral("-"));
        if (!met) m_missed = true;
    }

    void note(const QString &text) { m_out << text << Qt::endl; }

    // 2 when a goal was missed, so a script running the benches can tell.
    int exitCode() const { return m_missed ? 2 : 0; }

private:
    static QString ms(double value) { return QString::number(value, 'f', 2) + QStringLiteral(" ms"); }

    QString verdict(const Goal &goal, bool met) {
        if (!goal.isSet()) return QStringLiteral("-");
        if (!met) m_missed = true;
        return met ? QStringLiteral("met") : QStringLiteral("MISSED");
    }

    void summary(const QString &measure, const QString &min, const QString &median, const QString &anchor,
                 const QString &anchorMedian, const QString &ratio, const QString &figure,
                 const QString &goal, const QString &verdict) {
        const QStringList fields = {QStringLiteral("@summary"),
                                    m_bench,
                                    measure,
                                    min,
                                    median,
                                    anchor,
                                    anchorMedian,
                                    ratio,
                                    figure,
                                    goal,
                                    verdict};
        m_out << fields.join(QLatin1Char('\t')) << Qt::endl;
    }

    QString m_bench;
    QTextStream m_out;
    bool m_missed = false;
};

// Fills each school in turn through fill(school), which opens and seeds the school's own file,
// and notes how long each took; false, with a note, at the first that cannot be filled.
template <typename Schools, typename Fill> bool fillSchools(Report &report, Schools &schools, Fill fill) {
    for (const auto &school : schools) {
        QElapsedTimer timer;
        timer.start();
        if (!fill(school)) {
            report.note(QStringLiteral("cannot seed the %1").arg(school.shape.name));
            return false;
        }
        report.note(QStringLiteral("%1 seeded in %2 s").arg(school.shape.name).arg(timer.elapsed() / 1000.0));
    }
    return true;
}

// Fills each school's own file (its path) through seed(its shape), the file opened before and
// closed after, as fillSchools notes them.
template <typename Schools, typename Seed> bool fillSchoolFiles(Report &report, Schools &schools, Seed seed) {
    return fillSchools(report, schools, [&seed](const auto &school) {
        DatabaseManager *dbm = DatabaseManager::instance();
        const bool seeded = dbm->openDatabase(school.path) && seed(school.shape);
        dbm->closeDatabase();
        return seeded;
    });
}

// A bench's school: a new file at path, opened, and seeded through seed(); false, with the note
// every bench gives, when it cannot be made.
template <typename Seed> bool openSeededSchool(Report &report, const QString &path, Seed seed) {
    if (DatabaseManager::instance()->openDatabase(path) && seed()) return true;
    report.note(QStringLiteral("cannot create the bench database"));
    return false;
}

// One sample taken in a fresh process: this program run again with arguments (and in the
// environment given, else this one's), its standard output split at blanks. Empty when it failed
// or did not print `fields` fields; what the child says of its failure reaches this program's
// own error stream.
inline QStringList childSampleFields(const QStringList &arguments, int fields,
                                     const QProcessEnvironment &environment = QProcessEnvironment()) {
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!environment.isEmpty()) child.setProcessEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(600000) || child.exitCode() != 0) return {};
    const QStringList out =
        QString::fromLatin1(child.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
    return out.size() == fields ? out : QStringList();
}

// The arguments this program was run again with by childSampleFields, after "--sample"; none
// when it was not run as a sample's child.
inline QStringList childSampleArguments(int argc, char *argv[]) {
    QStringList arguments;
    if (argc < 2 || qstrcmp(argv[1], "--sample") != 0) return arguments;
    for (int i = 2; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// The largest resident size this process has had so far, in KiB. Read from the kernel's own
// high-water mark of the process image (VmHWM), which starts afresh at exec: the rusage figure
// keeps the parent's size from before the exec, so a child sample would never measure below
// the bench that started it.
inline long peakRssKb() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The window's longest wait: every turn of this thread's event loop is noted through a timer of
// a few milliseconds, and longest() is the longest time between two of them, from the making
// until it is asked (that moment counted as a turn).
class WindowTurns {
public:
    WindowTurns() {
        m_clock.start();
        m_ticks.setInterval(5);
        QObject::connect(&m_ticks, &QTimer::timeout, [this] { turn(); });
        m_ticks.start();
    }
    qint64 longest() {
        turn();
        return m_longest;
    }

private:
    void turn() {
        const qint64 now = m_clock.elapsed();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }
    QElapsedTimer m_clock;
    QTimer m_ticks;
    qint64 m_last = 0;
    qint64 m_longest = 0;
};

// Must run before the QApplication is built, which is when the platform is read; a platform
// the caller chose is kept so that a bench can still be watched on a real display.
inline void preferOffscreenPlatform() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

// A count or size from the command line, so a bench can be run smaller or larger than its default.
inline int intArgument(int argc, char *argv[], int index, int fallback) {
    return argc > index ? QString::fromLocal8Bit(argv[index]).toInt() : fallback;
}

// The settings and data folders follow the name: a bench never reads or writes a real install's.
inline void nameBenchApplication() {
    QCoreApplication::setApplicationName(QStringLiteral("QuelloraBench"));
}

// The application of a bench, made first in main: on the offscreen platform unless the caller
// chose one, and named as a bench so that it keeps off a real install's files. A bench that builds
// widgets makes a BenchApplication, one that only paints a BenchGuiApplication.
template <typename Application> class OffscreenBenchApplication : public Application {
public:
    OffscreenBenchApplication(int &argc, char *argv[]) : Application(offscreenFirst(argc), argv) {
        nameBenchApplication();
    }

private:
    static int &offscreenFirst(int &argc) {
        preferOffscreenPlatform();
        return argc;
    }
};
using BenchApplication = OffscreenBenchApplication<QApplication>;
using BenchGuiApplication = OffscreenBenchApplication<QGuiApplication>;

inline UserRecord benchPrincipal() {
    UserRecord principal;
    principal.id = 1;
    principal.username = QStringLiteral("principal");
    principal.fullName = QStringLiteral("Bench Principal");
    principal.role = QStringLiteral("Principal");
    return principal;
}

// The school's head as a restore asks of an image, an active head with a password (one that no
// password matches), and the user the backup benches act as.
inline UserRecord benchHead() {
    UserRecord head;
    head.username = QStringLiteral("head");
    head.fullName = QStringLiteral("Bench Head");
    head.role = QStringLiteral("Principal");
    return head;
}

inline bool addBenchHead(const QSqlDatabase &db) {
    QSqlQuery account(db);
    return account.exec(QStringLiteral(
        "INSERT INTO users (username, full_name, role, password_salt, password_hash, created_at) VALUES "
        "('head', 'Bench Head', 'Principal', 'pbkdf2_v1', 'no-password-matches', '2026-03-01 10:15:00')"));
}

// The bench principal as the open school's accounts hold them (written when missing): the
// head's operations (the staff registry, the timetable) ask the file who is acting.
inline UserRecord benchPrincipalOnTheAccounts(const QSqlDatabase &db) {
    UserRecord principal = benchPrincipal();
    QSqlQuery account(db);
    account.prepare(QStringLiteral(
        "INSERT OR IGNORE INTO users (username, full_name, role, password_salt, password_hash, active, "
        "created_at) VALUES (?, ?, ?, 'pbkdf2_v1', '', 1, '2026-01-01T08:00:00')"));
    account.addBindValue(principal.username);
    account.addBindValue(principal.fullName);
    account.addBindValue(principal.role);
    account.exec();
    QSqlQuery id(db);
    id.prepare(QStringLiteral("SELECT id FROM users WHERE username = ?"));
    id.addBindValue(principal.username);
    if (id.exec() && id.next()) principal.id = id.value(0).toInt();
    return principal;
}

// The defaults are a plain day scholar; a bench names only the columns its figures depend on.
// Blank columns hold an empty string, not a null one: Qt binds a null QString as NULL, which the
// NOT NULL columns refuse.
struct Learner {
    int id = 0;
    QString admissionNo;
    QString fullName;
    QString grade;
    QString stream;
    QString gender = QStringLiteral("Female");
    QString dob = QStringLiteral("2014-01-01");
    QString upi = QStringLiteral("");
    QString boarding = QStringLiteral("Day");
    QString guardian = QStringLiteral("Guardian");
    QString guardianPhone = QStringLiteral("0700000000");
    QString createdAt = QStringLiteral("2026-01-01T08:00:00");
};

// A learner of the benchmark schools, named, numbered and graded alike in each; a bench changes
// the columns its figures depend on.
inline Learner schoolLearner(int id) {
    static const QStringList names = {QStringLiteral("Achieng"), QStringLiteral("Wanjiru"),
                                      QStringLiteral("Kiprono"), QStringLiteral("Mwangi"),
                                      QStringLiteral("Otieno"),  QStringLiteral("Kamau")};
    return {.id = id,
            .admissionNo = QStringLiteral("ADM-%1").arg(id, 5, 10, QLatin1Char('0')),
            .fullName = QStringLiteral("%1 %2 %3").arg(names.at(id % 6), names.at((id / 6) % 6)).arg(id),
            .grade = QStringLiteral("Grade %1").arg(1 + id % 9),
            .stream = QStringLiteral("East")};
}

// A learner of the device benches, whose cards and codes read "ADM-2026-0001" on.
inline Learner cardLearner(int n, const QString &grade) {
    return {.id = n,
            .admissionNo = QStringLiteral("ADM-2026-%1").arg(n, 4, 10, QLatin1Char('0')),
            .fullName = QStringLiteral("Learner %1").arg(n),
            .grade = grade,
            .stream = QStringLiteral("East")};
}

// The learning areas the benchmark schools teach and mark.
inline const QStringList &schoolSubjects() {
    static const QStringList names = {QStringLiteral("Mathematics"),
                                      QStringLiteral("English"),
                                      QStringLiteral("Kiswahili"),
                                      QStringLiteral("Integrated Science"),
                                      QStringLiteral("Pre-Technical Studies"),
                                      QStringLiteral("Agriculture & Nutrition"),
                                      QStringLiteral("Social Studies"),
                                      QStringLiteral("Creative Arts & Sports"),
                                      QStringLiteral("Religious Education")};
    return names;
}

struct Mark {
    int studentId = 0;
    QString subject;
    QString term = QStringLiteral("Term 1");
    QString year = QStringLiteral("2026");
    QString examType;
    double score = 0.0;
    QString competency = QStringLiteral("");
    QString remarks = QStringLiteral("");
};

struct FeeEntry {
    QString receiptNo;
    int studentId = 0;
    QString type;
    double amount = 0.0;
    QString votehead = QStringLiteral("Tuition");
    QString method = QStringLiteral("Cash");
    QString date = QStringLiteral("2026-01-10");
};

// A member of staff of the benchmark schools. withLogin adds the account the staff registry
// would have made for them (under their username, with a placeholder hash), so code that makes
// sure of every teacher's login finds it instead of deriving a password hash.
struct StaffMember {
    QString staffNo;
    QString fullName;
    QString department = QStringLiteral("Teaching");
    QString qualification = QStringLiteral("B.Ed");
    QString status = QStringLiteral("Active");
    QString homeroom = QStringLiteral("");
    QString username = QStringLiteral("");
    bool withLogin = false;
};

// A member of staff numbered, named and placed alike in each benchmark school, teaching across
// the subject groups so that timetabling has choices to weigh.
inline StaffMember schoolStaffMember(int n) {
    static const QStringList departments = {
        QStringLiteral("Mathematics & Sciences"), QStringLiteral("Languages"),
        QStringLiteral("Technical & Digital"), QStringLiteral("Creative Arts"), QStringLiteral("Humanities")};
    return {.staffNo = QStringLiteral("TSC-%1").arg(n, 4, 10, QLatin1Char('0')),
            .fullName = QStringLiteral("Teacher Mwalimu%1").arg(n),
            .department = departments.at(n % departments.size()),
            .username = QStringLiteral("mwalimu%1").arg(n)};
}

// The grades of the benchmark schools: four streams a grade level ("Grade 1 North" ...).
inline QStringList schoolGradeNames(int count) {
    static const QStringList streams = {QStringLiteral("North"), QStringLiteral("South"),
                                        QStringLiteral("East"), QStringLiteral("West")};
    QStringList grades;
    for (int i = 0; i < count; ++i)
        grades << QStringLiteral("Grade %1 %2").arg(1 + i / 4).arg(streams.at(i % 4));
    return grades;
}

// Everything goes into one transaction: row by row in autocommit, a school-sized fill takes
// minutes instead of seconds.
class SchoolSeeder {
public:
    explicit SchoolSeeder(QSqlDatabase db)
        : m_db(db), m_learner(db), m_mark(db), m_fee(db), m_staff(db), m_login(db), m_subject(db),
          m_lesson(db), m_voucher(db), m_item(db), m_stream(db), m_class(db) {
        m_open = m_db.transaction();
        m_learner.prepare(QStringLiteral(
            "INSERT INTO students (id, admission_no, full_name, gender, dob, nemis_upi, grade_level, stream, "
            "pathway, boarding_status, guardian_name, guardian_phone, guardian_email, created_at) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, '', ?, ?, ?, '', ?)"));
        m_mark.prepare(QStringLiteral(
            "INSERT INTO assessments (student_id, curriculum_id, subject, term, academic_year, exam_type, "
            "score, rubric_level, points, points_real, competency_summary, teacher_remarks, assessed_at, "
            "sitting_key) VALUES (?, 'kenyan_cbc', ?, ?, ?, ?, ?, 'ME1', 6, 6.0, ?, ?, '2026-03-01', ?)"));
        m_fee.prepare(QStringLiteral(
            "INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, payment_method, "
            "reference_code, amount, term, academic_year, tx_date, recorded_by) "
            "VALUES (?, ?, ?, ?, ?, '', ?, 'Term 1', '2026', ?, 'Bursar')"));
        m_staff.prepare(QStringLiteral(
            "INSERT INTO staff (staff_no, full_name, tsc_number, role_department, phone, email, "
            "qualification, "
            "status, assigned_class, network_username) VALUES (?, ?, '', ?, '', '', ?, ?, ?, ?)"));
        m_login.prepare(QStringLiteral(
            "INSERT INTO users (username, full_name, role, password_salt, password_hash, active, created_at) "
            "VALUES (?, ?, 'Teacher', 'pbkdf2_v1', 'x', 1, '2026-01-01T08:00:00')"));
        m_subject.prepare(QStringLiteral(
            "INSERT INTO school_subjects (curriculum_id, code, name, department, category, "
            "applicable_grades, "
            "weekly_lessons, status, sort_order, created_at) VALUES (?, ?, ?, 'General', 'Compulsory', "
            "'All Grades', 5, 'Active', ?, '2026-01-01T08:00:00')"));
        m_lesson.prepare(
            QStringLiteral("INSERT INTO timetable_entries (grade_level, day_of_week, slot_label, "
                           "subject, teacher_id, room) VALUES (?, ?, ?, ?, ?, ?)"));
        m_voucher.prepare(QStringLiteral(
            "INSERT INTO school_expenses (voucher_no, expense_date, category, amount, payee, payment_mode, "
            "ref_code, approved_by, status, notes) VALUES (?, '2026-02-10', ?, ?, ?, 'Bank Transfer', '', "
            "'Bench Principal', ?, '')"));
        m_item.prepare(QStringLiteral(
            "INSERT INTO inventory_items (item_code, item_name, category, unit, quantity_in_stock, "
            "min_reorder_level, unit_cost, supplier, location, last_restocked) "
            "VALUES (?, ?, ?, 'Pcs', ?, 10, ?, 'Supplier Ltd', 'Main School Store', '2026-01-05')"));
        m_stream.prepare(QStringLiteral(
            "INSERT INTO classes_and_streams (curriculum_id, grade_level, stream_name, class_teacher_id, "
            "class_teacher_name, room, capacity, academic_year, created_at) VALUES (?, ?, ?, ?, ?, ?, ?, "
            "'2026', '2026-01-01T08:00:00')"));
        m_class.prepare(
            QStringLiteral("INSERT INTO classes_and_streams (grade_level, stream_name, created_at) "
                           "VALUES (?, ?, '2026-01-01T08:00:00')"));
    }

    bool addLearner(const Learner &l) {
        return exec(m_learner, {l.id, l.admissionNo, l.fullName, l.gender, l.dob, l.upi, l.grade, l.stream,
                                l.boarding, l.guardian, l.guardianPhone, l.createdAt});
    }

    bool addMark(const Mark &m) {
        // Keyed as the program's writers key a mark.
        return exec(m_mark, {m.studentId, m.subject, m.term, m.year, m.examType, m.score, m.competency,
                             m.remarks, storedSittingKey(m.subject, m.examType)});
    }

    // The new staff row's id, 0 when it (or its login) could not be written.
    int addStaff(const StaffMember &m) {
        if (!exec(m_staff,
                  {m.staffNo, m.fullName, m.department, m.qualification, m.status, m.homeroom, m.username}))
            return 0;
        const int id = m_staff.lastInsertId().toInt();
        if (m.withLogin && !exec(m_login, {m.username, m.fullName})) return 0;
        return id;
    }

    // An active subject; an empty curriculum reads as the Kenyan CBC.
    bool addSubject(const QString &name, int sortOrder, const QString &curriculumId = QStringLiteral("")) {
        return exec(m_subject,
                    {curriculumId, QStringLiteral("SUB-%1").arg(++m_subjects, 3, 10, QLatin1Char('0')), name,
                     sortOrder});
    }

    bool addLesson(const QString &grade, const QString &day, const QString &slot, const QString &subject,
                   int teacherId, const QString &room) {
        return exec(m_lesson, {grade, day, slot, subject, teacherId, room});
    }

    // A class stream; a teacher id of 0 and the name "Unassigned" for one without a class teacher.
    bool addClassStream(const QString &curriculumId, const QString &grade, const QString &stream,
                        int teacherId, const QString &teacherName, const QString &room, int capacity) {
        return exec(m_stream, {curriculumId, grade, stream, teacherId, teacherName, room, capacity});
    }

    // A week of lessons for every grade, every period taken and no teacher twice in a period
    // (with at least as many staff as grades), the subjects rotating over the school's.
    bool addFullWeek(const QStringList &grades, const QStringList &days, const QStringList &periods,
                     const QList<int> &staff) {
        const QStringList &subjects = schoolSubjects();
        for (int d = 0; d < days.size(); ++d)
            for (int s = 0; s < periods.size(); ++s)
                for (int g = 0; g < grades.size(); ++g)
                    if (!addLesson(grades.at(g), days.at(d), periods.at(s),
                                   subjects.at((d + s + g) % subjects.size()),
                                   staff.at((g + 7 * s + 3 * d) % staff.size()),
                                   QStringLiteral("%1 Homeroom").arg(grades.at(g))))
                        return false;
        return true;
    }

    // A class of the school, as the class lists and grade filters read them.
    bool addClass(const QString &grade, const QString &stream) { return exec(m_class, {grade, stream}); }

    bool addFee(const FeeEntry &f) {
        return exec(m_fee, {f.receiptNo, f.studentId, f.type, f.votehead, f.method, f.amount, f.date});
    }

    // A ledger spread evenly over the register, every third row an invoice, so that every
    // learner's balance takes real work to compute.
    bool addFeeLedger(int rows, int learners) {
        for (int row = 0; row < rows; ++row) {
            if (!addFee({.receiptNo = QStringLiteral("R-%1").arg(row),
                         .studentId = 1 + row % learners,
                         .type = row % 3 == 0 ? QStringLiteral("INVOICE") : QStringLiteral("PAYMENT"),
                         .amount = double(1000 + row % 7000)}))
                return false;
        }
        return true;
    }

    // The ledger of the years before this one, as a school's file holds it: for each of the first
    // `learners` learners, each term of each year an invoice and its payment (one in eight pays in
    // two instalments, and half of those leave the second owing; one in twelve pays ahead), and a
    // credit note for one in twenty. Written by the file's own triggers as any writer's rows are.
    // The years are QUELLORA_BENCH_LEDGER_YEARS when set, so a bench can be run with more or fewer.
    bool addEarlierLedgerYears(int learners, int years = earlierLedgerYears()) {
        QSqlQuery query(m_db);
        static const char *const kRows =
            "WITH RECURSIVE l(id) AS (SELECT 1 UNION ALL SELECT id + 1 FROM l WHERE id < %1), "
            "y(year) AS (SELECT %2 UNION ALL SELECT year + 1 FROM y WHERE year < %3), "
            "t(term, month) AS (VALUES (1, '01'), (2, '05'), (3, '09')), "
            "bill(id, year, term, month, owed) AS (SELECT l.id, y.year, t.term, t.month, 9000 + (l.id * 37 + "
            "y.year + t.term) % 7 * 1000 FROM l CROSS JOIN y CROSS JOIN t), "
            "entries(kind, id, year, term, month, tx_type, method, amount) AS ("
            "SELECT 'I', id, year, term, month, 'INVOICE', '', owed FROM bill "
            "UNION ALL SELECT 'P', id, year, term, month, 'PAYMENT', CASE id % 3 WHEN 0 THEN 'Cash' WHEN 1 "
            "THEN "
            "'Mobile Money' ELSE 'Bank Transfer' END, CASE WHEN id % 12 = 0 THEN owed + 1500 WHEN id % 8 = 0 "
            "THEN owed / 2 - 250.5 ELSE owed END FROM bill "
            "UNION ALL SELECT 'Q', id, year, term, month, 'PAYMENT', 'Mobile Money', owed / 2 + 250.5 FROM "
            "bill "
            "WHERE id % 8 = 0 AND id % 16 <> 0 "
            "UNION ALL SELECT 'C', id, year, term, month, 'CREDIT_NOTE', '', 1250 FROM bill WHERE (id + "
            "term) "
            "% 20 = 0) "
            "INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, payment_method, "
            "reference_code, amount, term, academic_year, tx_date, recorded_by) SELECT kind || '-' || year "
            "|| "
            "'-' || term || '-' || id, id, tx_type, 'Tuition', method, '', amount, 'Term ' || term, "
            "CAST(year AS TEXT), year || '-' || month || CASE kind WHEN 'Q' THEN '-20' ELSE '-05' END, "
            "'Bursar' FROM entries";
        const int last = 2025;
        return years <= 0 ||
               query.exec(QString::fromLatin1(kRows).arg(learners).arg(last - years + 1).arg(last));
    }

    static int earlierLedgerYears() {
        bool ok = false;
        const int years = qEnvironmentVariableIntValue("QUELLORA_BENCH_LEDGER_YEARS", &ok);
        return ok ? years : 4;
    }

    // Payment vouchers of the expense book, every tenth one cancelled.
    bool addVouchers(int count) {
        static const QStringList categories = {QStringLiteral("Utilities"), QStringLiteral("Kitchen & Food"),
                                               QStringLiteral("Repairs"), QStringLiteral("Stationery")};
        for (int n = 1; n <= count; ++n)
            if (!exec(m_voucher, {QStringLiteral("VCH-2026-%1").arg(n, 4, 10, QLatin1Char('0')),
                                  categories.at(n % categories.size()), double(500 + n % 90000),
                                  QStringLiteral("Supplier %1").arg(n % 97),
                                  n % 10 ? QStringLiteral("Approved") : QStringLiteral("Cancelled")}))
                return false;
        return true;
    }

    // Items of the school store, some of them at or below their reorder level.
    bool addStoreItems(int count) {
        for (int n = 1; n <= count; ++n)
            if (!exec(m_item, {QStringLiteral("STK-%1").arg(n, 4, 10, QLatin1Char('0')),
                               QStringLiteral("Store Item %1").arg(n),
                               n % 2 ? QStringLiteral("Uniforms") : QStringLiteral("Kitchen"), n % 40,
                               double(50 + n % 900)}))
                return false;
        return true;
    }

    // A seeder given up on takes its rows with it, so that nothing written after it on the same
    // connection joins a transaction no one will commit.
    ~SchoolSeeder() {
        if (m_open) m_db.rollback();
    }
    SchoolSeeder(const SchoolSeeder &) = delete;
    SchoolSeeder &operator=(const SchoolSeeder &) = delete;

    bool commit() {
        m_open = m_open && !m_db.commit();
        return !m_open;
    }

private:
    static bool exec(QSqlQuery &query, std::initializer_list<QVariant> values) {
        for (const QVariant &value : values)
            query.addBindValue(value);
        return query.exec();
    }

    QSqlDatabase m_db;
    QSqlQuery m_learner;
    QSqlQuery m_mark;
    QSqlQuery m_fee;
    QSqlQuery m_staff;
    QSqlQuery m_login;
    QSqlQuery m_subject;
    QSqlQuery m_lesson;
    QSqlQuery m_voucher;
    QSqlQuery m_item;
    QSqlQuery m_stream;
    QSqlQuery m_class;
    int m_subjects = 0;
    bool m_open = false;
};

// A school of that many learners (schoolLearner) taught the school's subjects, each learner marked
// in every subject once in each term given (its academic year and term), under one exam type.
inline bool addMarkedSchool(SchoolSeeder &seeder, int learners,
                            const QList<std::pair<QString, QString>> &terms, const QString &examType) {
    for (int n = 0; n < schoolSubjects().size(); ++n)
        if (!seeder.addSubject(schoolSubjects().at(n), n)) return false;
    for (int id = 1; id <= learners; ++id)
        if (!seeder.addLearner(schoolLearner(id))) return false;
    for (const auto &[year, term] : terms)
        for (const QString &subject : schoolSubjects())
            for (int id = 1; id <= learners; ++id)
                if (!seeder.addMark({.studentId = id,
                                     .subject = subject,
                                     .term = term,
                                     .year = year,
                                     .examType = examType,
                                     .score = double((id * 37 + subject.size()) % 101)}))
                    return false;
    return true;
}

// The school's current academic year and term, as its settings hold them.
inline bool holdCurrentPeriod(const QSqlDatabase &db, const QString &year, const QString &term) {
    QSqlQuery settings(db);
    settings.prepare(
        QStringLiteral("INSERT INTO school_settings (key, value) VALUES ('academic_year', ?), "
                       "('current_term', ?) ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
    settings.addBindValue(year);
    settings.addBindValue(term);
    return settings.exec();
}

// Several years of a school's fee ledger, as a school's file holds them: each learner (ids 1 to
// learners) billed and paying once a term, three terms a year from firstYear, up to and including
// lastTerm of lastYear. Inside the caller's transaction (a SchoolSeeder's, on the same connection).
inline bool addLedgerYears(const QSqlDatabase &db, int learners, int firstYear, int lastYear, int lastTerm) {
    QSqlQuery fee(db);
    if (!fee.prepare(QStringLiteral(
            "INSERT INTO fee_transactions (receipt_no, student_id, tx_type, votehead, payment_method, "
            "reference_code, amount, term, academic_year, tx_date, recorded_by) VALUES (?, ?, ?, 'Tuition', "
            "'Cash', '', ?, ?, ?, ?, 'Bursar')")))
        return false;
    int receipt = 0;
    for (int year = firstYear; year <= lastYear; ++year)
        for (int term = 1; term <= (year == lastYear ? lastTerm : 3); ++term)
            for (int id = 1; id <= learners; ++id)
                for (const bool invoice : {true, false}) {
                    fee.addBindValue(QStringLiteral("LY-%1").arg(++receipt));
                    fee.addBindValue(id);
                    fee.addBindValue(invoice ? QStringLiteral("INVOICE") : QStringLiteral("PAYMENT"));
                    fee.addBindValue(double(invoice ? 15000 : 9000 + id % 6000));
                    fee.addBindValue(QStringLiteral("Term %1").arg(term));
                    fee.addBindValue(QString::number(year));
                    fee.addBindValue(QStringLiteral("%1-%2-10")
                                         .arg(year)
                                         .arg(1 + 4 * (term - 1), 2, 10, QLatin1Char('0')));
                    if (!fee.exec()) return false;
                }
    return true;
}

// Statistics for the query planner, taken of what the seeders committed. Not every bench takes
// them: a plan chosen with them can differ from one chosen without, and each bench keeps to one
// so its figures compare run to run. Not a seeder's: a seeder opens its transaction as it is
// made, and one made only to analyse left it open, so the settings written after it and the
// statistics were rolled back with the connection.
inline bool analyzeSchool(QSqlDatabase db) {
    return QSqlQuery(db).exec(QStringLiteral("ANALYZE"));
}

} // namespace quellora::bench
