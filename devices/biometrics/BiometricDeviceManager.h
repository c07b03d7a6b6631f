#pragma once

#include "core/accounts/UserRecord.h"
#include "core/database/Fetched.h"
#include "core/devices/DeviceRecords.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>

class QThread;

namespace quellora {

class AuditAppender;
class DemoTerminal;
class PunchDirectory;

// Whether a punch may mark the person it was matched to: the person type ("STUDENT" or
// "STAFF") and the row's id.
using PunchAdmission = std::function<bool(const QString &personType, int personId)>;

// The attendance terminals: the session that downloads a terminal's punch log, the matching
// of each punch to a learner or a member of staff and its mark in the register, and the
// simulated terminal for trying all of it without hardware. One per process.
class BiometricDeviceManager : public QObject {
    Q_OBJECT

public:
    static BiometricDeviceManager *instance();
    ~BiometricDeviceManager() override;

    // The configured terminal, else the simulated one while it listens; a failure when its
    // address or port could not be read (never the default port or no terminal).
    struct TerminalEndpoint {
        QString host;
        quint16 port = 0;
    };
    Fetched<TerminalEndpoint> terminalEndpoint() const;
    // Both wait for the terminal in a nested event loop (the exchange itself runs on a worker
    // thread): a slot that calls them holds a WaitGuard and checks a QPointer to itself after.
    int syncConfiguredTerminal(QString *message = nullptr);
    int syncAttendanceTerminal(const QString &host, quint16 port, QString *message = nullptr);
    // The configured terminal's sync without holding this thread: the exchange with the terminal
    // runs on a worker thread, and its log is reconciled here, under `actor`, once it is in.
    // `done` gets what syncConfiguredTerminal returns and says, always from the event loop,
    // never before this returns. A sync asked for while one runs starts none: it is given the
    // running one's outcome. `context` going away drops its `done`.
    void syncConfiguredTerminalInBackground(const UserRecord &actor, QObject *context,
                                            std::function<void(int taken, QString message)> done);

    // A punch matched to a learner or a member of staff whom mayMarkPerson (when given; asked
    // with the mapped person type, "STUDENT" or "STAFF", and the row's id; a punch matched to
    // nobody with "UNKNOWN" and 0) turns down changes nothing: no mark, no enrolment, no log row;
    // the record comes back with the action "OUT_OF_SCOPE".
    // A punch's enrolment, mark and log row are written together or not at all: when any of
    // them cannot be read or written, nothing is kept, failure receives the driver's text and
    // the record says what the punch would have done (see punchNotRecordedText). Every caller
    // is given the failure, a refused commit included, so none can take such a punch for recorded.
    BiometricPunchLogRecord processBiometricPunch(const QString &deviceName, const QString &deviceEndpoint,
                                                  const QString &punchIdentifier, const QString &verifyMode,
                                                  const QDateTime &punchTime, const QString &nameHint,
                                                  const PunchAdmission &mayMarkPerson, QString *failure);
    // What a desk or phone is told of a punch that was not recorded, without the database's
    // own words: who it was for and that neither its mark nor its log row was kept.
    static QString punchNotRecordedText(const BiometricPunchLogRecord &record, const Failure &failure);

    bool startDemoTerminal(quint16 requestedPort);
    bool isDemoTerminalListening() const;
    void stopDemoTerminal();
    void queueDemoPunch(const QString &userId, const QString &verifyMode, const QDateTime &time);
    quint16 demoTerminalPort() const { return m_demoPort; }

    // A log is reconciled in slices of this many punches, each its own transaction, with the
    // school file's write lock left free between two for this long.
    static constexpr int kPunchesPerSlice = 200;
    static constexpr int kSliceYieldMs = 10;
    // Bounds on one sync whatever the terminal does: its whole duration, and how much
    // attendance data it may send. Tests shorten them.
    void setSessionLimits(int deadlineMs, qint64 maxDataBytes);

signals:
    // Once for every punch processed, with the record as written to the punch log.
    void punchProcessed(quellora::BiometricPunchLogRecord record);
    void terminalSyncCompleted(int totalPunchesReconciled, QString summary);

private:
    BiometricDeviceManager() = default;
    void ensureDemoTerminal();
    static void shutDownDemoTerminal();

    // Runs inside its caller's transaction, which keeps a punch's mark, its entry in the trail
    // (through audit, prepared once by the caller) and its log row together or none of them.
    BiometricPunchLogRecord reconcile(PunchDirectory &directory, AuditAppender &audit,
                                      const QString &deviceName, const QString &deviceEndpoint,
                                      const QString &punchIdentifier, const QString &verifyMode,
                                      const QDateTime &punchTime, const QString &nameHint,
                                      const PunchAdmission &mayMarkPerson, QString *failure);
    // Runs the session; the downloaded log, or false with the failure text. Blocks its thread
    // for as long as the terminal takes; it touches nothing of the manager's but its limits, so
    // it may run on a worker thread. The comm key is read before, by the caller's thread.
    bool downloadLog(const QString &host, quint16 port, const Fetched<QString> &commKey, QByteArray *data,
                     QString *failure) const;
    // How far the sync's thread stands back from the window's for the processors.
    static constexpr int kSyncNiceness = 5;
    // What a sync of a log did: the count and summary syncAttendanceTerminal gives, and the
    // punches the desk's pages are told of once the log is committed.
    struct SyncOutcome {
        int taken = 0;
        QString message;
        QList<BiometricPunchLogRecord> processed;
        // Whether the whole log was taken; `processed` holds the punches of the slices that were.
        bool committed = false;
    };
    // Runs downloadLog and reconciles the log, on a thread of its own and for `actor`; the punches
    // are announced and `done` runs in context's thread once it is over.
    void syncOnWorker(const QString &host, quint16 port, const UserRecord &actor, QObject *context,
                      std::function<void(int taken, const QString &message)> done);
    // Tells the sync's punches from `from` on, then its end, and calls `done`, in context's thread.
    void announceSync(const std::shared_ptr<SyncOutcome> &sync, qsizetype from, QObject *context,
                      const std::function<void(int, const QString &)> &done);
    // The log reconciled slice by slice, on the calling thread's connection.
    void reconcileLog(const QString &host, quint16 port, const QByteArray &data, SyncOutcome *outcome);
    QHash<int, QDateTime> lastPunchTimes() const;
    Fetched<QString> commKey() const;
    // The configured terminal when one can be asked, else false with what the caller is told.
    bool configuredTerminal(TerminalEndpoint *endpoint, QString *failure) const;
    // Delivers the running background sync's outcome to everyone waiting on it.
    void finishBackgroundSync(int taken, const QString &message);

    QThread *m_demoThread = nullptr;
    DemoTerminal *m_demo = nullptr;
    quint16 m_demoPort = 14370;
    // Each learner's last punch, for the debounce: read and written by the desk's punches and by a
    // log reconciled on a worker thread.
    mutable QMutex m_punchTimesMutex;
    QHash<int, QDateTime> m_lastPunchTimes;
    struct SyncWaiter {
        QPointer<QObject> context;
        std::function<void(int, QString)> done;
    };
    // Those waiting on the background sync that runs now; empty when none runs.
    QList<SyncWaiter> m_syncWaiters;
    bool m_backgroundSyncRunning = false;
    int m_sessionDeadlineMs = 120000;
    qint64 m_maxDataBytes = 64 * 1024 * 1024;
};

} // namespace quellora
