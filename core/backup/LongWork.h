#pragma once

#include <QMutex>
#include <QString>

#include <atomic>
#include <functional>

namespace quellora {

class FailureWatch;

// How far a long operation on the school's file (a restore) has gone, and whether the person
// waiting on it asked it to stop. The thread doing the work notes its steps; the window reads
// them and passes on a Cancel. Safe to share between the two.
class WorkProgress {
public:
    void reach(int percent, const QString &step);
    int percent() const { return m_percent.load(); }
    QString step() const;
    void cancel() { m_cancelled.store(true); }
    bool cancelled() const { return m_cancelled.load(); }

private:
    mutable QMutex m_mutex;
    QString m_step;
    std::atomic<int> m_percent{0};
    std::atomic<bool> m_cancelled{false};
};

// Runs a part of a long operation where its caller wants it run, and returns once it is done.
// The window runs it on a worker thread while its own thread goes on answering and shows the
// progress with a Cancel (ui/widgets/LongWorkRunner); anything else runs it in place. A part
// touches no connection of the thread that asked, only its own files and connections.
using WorkRunner = std::function<void(const std::function<void()> &part, WorkProgress &progress)>;

struct LongWork {
    WorkRunner runner;
    WorkProgress *progress = nullptr;
    // The stretch of the whole bar this work's 0 to 100 fills.
    int from = 0;
    int to = 100;

    // The part run where the runner says, or in place without one.
    void run(const std::function<void()> &part) const;
    void reach(int percent, const QString &step) const;
    bool cancelled() const { return progress && progress->cancelled(); }
    // A share of this work done inside a part already running (so run in place), filling the
    // stretch of this work's bar from from to to, with the same Cancel.
    LongWork within(int shareFrom, int shareTo) const;
};

// Long work stopped by the database reads as the engine's sentence alone ("Another program is
// using the school's database just now…"), which does not say whether any of it happened: the
// school is told what was not done (nothingDone), since nothing of it stands. The desk's refusal
// says so itself. watch stood around the work, on the thread it ran on.
void sayNothingDone(QString *error, const FailureWatch &watch, const QString &nothingDone);

// Held while a restore works towards putting a backup in the school's place. The window goes on
// answering meanwhile, and so would the phones: whatever they changed would be lost with the old
// file, or change it under its safety backup, so the portal answers them that it is busy.
class FileReplacement {
public:
    FileReplacement();
    ~FileReplacement();
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    static bool underway();
};

} // namespace quellora
