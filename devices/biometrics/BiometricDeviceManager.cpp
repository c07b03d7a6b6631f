#include "devices/biometrics/BiometricDeviceManager.h"

#include "core/accounts/ActingUser.h"
#include "core/attendance/AttendanceRecords.h"
#include "core/audit/AuditTrail.h"
#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SettingsStore.h"
#include "core/database/TransactionGuard.h"
#include "core/devices/DeviceStore.h"
#include "core/staff/StaffRecords.h"
#include "core/util/Clock.h"
#include "core/util/LoopbackGuard.h"
#include "devices/biometrics/DemoTerminal.h"
#include "devices/biometrics/PunchDirectory.h"
#include "devices/biometrics/TerminalProtocol.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QtEndian>

#include <algorithm>

#include <memory>
#include <optional>
#include <sys/resource.h>
#include <utility>

namespace quellora {

namespace {

constexpr quint16 kDefaultTerminalPort = 4370;
// The session's reads never take more of the socket's data at once than this.
constexpr qint64 kSocketReadBuffer = 1024 * 1024;

const QTime kLateAfter(8, 5, 59);
const QTime kDeparture(15, 0, 0);
const QTime kSchoolStart(8, 0, 0);
constexpr qint64 kDebounceSeconds = 599;

QString orDefault(const QString &text, const QString &fallback) {
    return text.isEmpty() ? fallback : text;
}

// Runs one of a punch's reads or writes unless an earlier one failed: each further try would
// wait out the busy limit again, and the punch is dropped whole anyway. The first failure's
// text is kept.
bool punchStep(QString *failure, const std::function<bool(QString *)> &step) {
    if (!failure->isEmpty()) return false;
    QString error;
    if (step(&error)) return true;
    *failure = error.isEmpty() ? QStringLiteral("The punch could not be written.") : error;
    return false;
}

} // namespace

BiometricDeviceManager *BiometricDeviceManager::instance() {
    static BiometricDeviceManager *manager = [] {
        auto *created = new BiometricDeviceManager;
        qRegisterMetaType<BiometricPunchLogRecord>();
        return created;
    }();
    return manager;
}

BiometricDeviceManager::~BiometricDeviceManager() = default;

void BiometricDeviceManager::setSessionLimits(int deadlineMs, qint64 maxDataBytes) {
    m_sessionDeadlineMs = deadlineMs;
    m_maxDataBytes = maxDataBytes;
}

Fetched<BiometricDeviceManager::TerminalEndpoint> BiometricDeviceManager::terminalEndpoint() const {
    DatabaseManager *database = DatabaseManager::instance();
    const Fetched<QString> hostRead =
        database->getSetting(QStringLiteral("biometric_terminal_host"), QString());
    const Fetched<QString> portRead =
        database->getSetting(QStringLiteral("biometric_terminal_port"), QStringLiteral("4370"));
    if (!hostRead.ok() || !portRead.ok())
        return Fetched<TerminalEndpoint>::failed(unreadSettingText(
            QStringLiteral("attendance terminal's address or key"), QStringLiteral("nothing was synced")));
    TerminalEndpoint endpoint{hostRead.value().trimmed(), 0};
    bool ok = false;
    endpoint.port = portRead.value().toUShort(&ok);
    if (!ok || endpoint.port == 0) endpoint.port = kDefaultTerminalPort;
    if (endpoint.host.isEmpty() && isDemoTerminalListening()) {
        endpoint.host = QStringLiteral("127.0.0.1");
        endpoint.port = m_demoPort;
    }
    return Fetched<TerminalEndpoint>::rows(endpoint);
}

bool BiometricDeviceManager::configuredTerminal(TerminalEndpoint *endpoint, QString *failure) const {
    // An address or key that could not be read is not a terminal nobody configured, nor the
    // default port or key: nothing is asked of any terminal.
    const Fetched<TerminalEndpoint> read = terminalEndpoint();
    if (!read.ok() || !DatabaseManager::instance()->readSetting(QStringLiteral("biometric_comm_key")).ok()) {
        *failure = unreadSettingText(QStringLiteral("attendance terminal's address or key"),
                                     QStringLiteral("nothing was synced"));
        return false;
    }
    if (read.value().host.isEmpty()) {
        *failure = QStringLiteral(
            "No attendance terminal IP address is configured yet. Open Printers & Devices -> Biometric "
            "Gates and Attendance to set your device IP and port (default 4370).");
        return false;
    }
    *endpoint = read.value();
    return true;
}

int BiometricDeviceManager::syncConfiguredTerminal(QString *message) {
    TerminalEndpoint endpoint;
    QString failure;
    if (!configuredTerminal(&endpoint, &failure)) {
        if (message) *message = failure;
        return 0;
    }
    return syncAttendanceTerminal(endpoint.host, endpoint.port, message);
}

void BiometricDeviceManager::syncConfiguredTerminalInBackground(const UserRecord &actor, QObject *context,
                                                                std::function<void(int, QString)> done) {
    m_syncWaiters.append({context, std::move(done)});
    // A second press while the terminal is being asked would only ask it again and wait behind
    // the first: it gets the first's outcome.
    if (m_backgroundSyncRunning) return;
    m_backgroundSyncRunning = true;
    TerminalEndpoint endpoint;
    QString failure;
    if (!configuredTerminal(&endpoint, &failure)) {
        QTimer::singleShot(0, this, [this, failure] { finishBackgroundSync(0, failure); });
        return;
    }
    syncOnWorker(endpoint.host, endpoint.port, actor, this,
                 [this](int taken, const QString &message) { finishBackgroundSync(taken, message); });
}

void BiometricDeviceManager::syncOnWorker(const QString &host, quint16 port, const UserRecord &actor,
                                          QObject *context, std::function<void(int, const QString &)> done) {
    const auto sync = std::make_shared<SyncOutcome>();
    const Fetched<QString> key = commKey();
    // The log is reconciled on the worker too, on its own connection and for the actor: thousands
    // of punches would hold the desk's window for seconds.
    QThread *worker = QThread::create([this, host, port, key, actor, sync] {
        // Thousands of punches give way to the window's thread when the processors are busy.
        ::setpriority(PRIO_PROCESS, 0, kSyncNiceness);
        QByteArray data;
        if (!downloadLog(host, port, key, &data, &sync->message)) return;
        const ActingUserScope acting(actor);
        reconcileLog(host, port, data, sync.get());
    });
    worker->setObjectName(QStringLiteral("TerminalSync"));
    // Told back on this thread, where the pages listening to the punches live, once the log is in.
    connect(worker, &QThread::finished, context, [this, worker, sync, context, done = std::move(done)] {
        worker->deleteLater();
        announceSync(sync, 0, context, done);
    });
    worker->start();
}

void BiometricDeviceManager::announceSync(const std::shared_ptr<SyncOutcome> &sync, qsizetype from,
                                          QObject *context,
                                          const std::function<void(int, const QString &)> &done) {
    // Only what stands is told, the punches of the slices committed, a slice's worth each turn of
    // the event loop: thousands at once would hold the window while its pages hear of each.
    const qsizetype end = std::min<qsizetype>(from + kPunchesPerSlice, sync->processed.size());
    for (qsizetype at = from; at < end; ++at)
        emit punchProcessed(sync->processed.at(at));
    if (end < sync->processed.size()) {
        QTimer::singleShot(0, context,
                           [this, sync, end, context, done] { announceSync(sync, end, context, done); });
        return;
    }
    if (sync->committed) emit terminalSyncCompleted(sync->taken, sync->message);
    done(sync->taken, sync->message);
}

QHash<int, QDateTime> BiometricDeviceManager::lastPunchTimes() const {
    const QMutexLocker lock(&m_punchTimesMutex);
    return m_lastPunchTimes;
}

void BiometricDeviceManager::finishBackgroundSync(int taken, const QString &message) {
    const QList<SyncWaiter> waiters = std::exchange(m_syncWaiters, {});
    m_backgroundSyncRunning = false;
    for (const SyncWaiter &waiter : waiters)
        if (waiter.context) waiter.done(taken, message);
}

Fetched<QString> BiometricDeviceManager::commKey() const {
    return DatabaseManager::instance()->getSecretSetting(QStringLiteral("biometric_comm_key"),
                                                         QStringLiteral("0"));
}

bool BiometricDeviceManager::downloadLog(const QString &host, quint16 port, const Fetched<QString> &commKey,
                                         QByteArray *data, QString *failure) const {
    const auto fail = [&](const char *text) {
        *failure = QString::fromLatin1(text).arg(host).arg(port);
        return false;
    };
    requireLoopbackPeer(host, "Device");
    TerminalReadLimits limits;
    limits.sessionDeadline = QDeadlineTimer(m_sessionDeadlineMs);
    limits.maxFrameBytes = m_maxDataBytes + 16;
    const auto within = [&](int ms) {
        const qint64 left = limits.sessionDeadline.remainingTime();
        return int(left < 0 ? ms : qMin<qint64>(ms, left));
    };

    QTcpSocket socket;
    socket.setReadBufferSize(kSocketReadBuffer);
    socket.connectToHost(host, port);
    if (!socket.waitForConnected(within(2000))) {
        if (socket.error() == QAbstractSocket::ConnectionRefusedError)
            return fail("Failed to connect to attendance terminal at %1:%2.");
        *failure = QStringLiteral("Failed to connect to attendance terminal at %1:%2 (%3).")
                       .arg(host)
                       .arg(port)
                       .arg(socket.errorString());
        return false;
    }

    QByteArray buffer;
    quint16 nextReplyId = 1;
    quint16 command = 0;
    quint16 session = 0;
    quint16 replyId = 0;
    QByteArray payload;
    TerminalReadFailure why = TerminalReadFailure::None;
    const auto send = [&](quint16 cmd, quint16 sessionId, const QByteArray &body, int writeWaitMs) {
        socket.write(buildTerminalPacket(cmd, sessionId, nextReplyId++, body));
        socket.waitForBytesWritten(within(writeWaitMs));
    };
    const auto reply = [&](int ms) {
        return readTerminalReply(buffer, socket, ms, &command, &session, &replyId, &payload, limits, &why);
    };
    // A step whose reply did not come: its own text when the time ran out, else what the terminal
    // did instead, so garbage or a hang-up is not reported as a slow terminal.
    const auto failStep = [&](const char *timedOut, const char *step, const char *cause = nullptr) {
        if (!cause) {
            switch (why) {
            case TerminalReadFailure::None:
            case TerminalReadFailure::TimedOut:
                return fail(timedOut);
            case TerminalReadFailure::Closed:
                cause = "the terminal closed the connection";
                break;
            case TerminalReadFailure::NotTheProtocol:
                cause = "the reply is not the terminal protocol";
                break;
            case TerminalReadFailure::TooLarge:
                cause = "the reply is too large";
                break;
            }
        }
        *failure = QStringLiteral("%1 failed on %2:%3: %4.")
                       .arg(QLatin1String(step), host)
                       .arg(port)
                       .arg(QLatin1String(cause));
        return false;
    };
    constexpr char kHandshake[] = "Attendance terminal handshake";
    constexpr char kAuthentication[] = "Attendance terminal CommKey authentication";
    constexpr char kBufferRead[] = "Attendance buffer read";

    send(1000, 0, QByteArray(), 1000);
    if (!reply(2000)) return failStep("Attendance terminal handshake timed out on %1:%2.", kHandshake);
    if (command == 2005) {
        bool ok = false;
        const Fetched<QString> &keyText = commKey;
        // A key that could not be read is not key 0: the terminal is not asked.
        if (!keyText.ok()) {
            *failure = unreadSettingText(QStringLiteral("attendance terminal's address or key"),
                                         QStringLiteral("nothing was synced"));
            return false;
        }
        qint32 key = keyText.value().trimmed().toInt(&ok);
        if (!ok) key = 0;
        send(1102, session, makeCommKey(key, session), 1000);
        if (!reply(2000))
            return failStep("Attendance terminal CommKey authentication timed out on %1:%2.",
                            kAuthentication);
        if (command != 2000) return fail("Attendance terminal rejected CommKey authentication on %1:%2.");
    } else if (command != 2000) {
        return fail("Invalid handshake response from %1:%2.");
    }
    const quint16 sessionId = session;

    const char *readTimedOut = "Attendance buffer read timed out on %1:%2.";
    send(13, sessionId, QByteArray(), 1000);
    if (!reply(3000)) return failStep(readTimedOut, kBufferRead);
    if (command == 2000) {
        *data = payload;
    } else if (command == 1500) {
        const quint32 total = payload.size() > 3 ? qFromLittleEndian<quint32>(payload.constData()) : 0;
        constexpr char kLogTooLarge[] = "the log is too large";
        // A size no log reaches is refused before any of it is awaited.
        if (qint64(total) > m_maxDataBytes) return failStep(readTimedOut, kBufferRead, kLogTooLarge);
        QByteArray collected;
        bool complete = false;
        for (;;) {
            if (!reply(3000)) break;
            if (command == 2000) {
                complete = true;
                break;
            }
            if (command != 1501) continue;
            collected.append(payload);
            if (collected.size() > m_maxDataBytes) return failStep(readTimedOut, kBufferRead, kLogTooLarge);
            if (total != 0 && collected.size() >= qint64(total)) {
                complete = true;
                if (buffer.size() > 15 || socket.bytesAvailable() > 0 || socket.waitForReadyRead(within(150)))
                    reply(100);
                break;
            }
        }
        // An announced log that stopped short, or a session past its deadline, is not a log:
        // reconciling part of it would report a sync that did not happen.
        if (limits.sessionDeadline.hasExpired()) return fail(readTimedOut);
        if (total != 0 && !complete) return failStep(readTimedOut, kBufferRead);
        *data = collected;
        send(1502, sessionId, QByteArray(), 500);
        reply(500);
    } else {
        return fail("Failed to decode attendance buffer from %1:%2.");
    }
    send(1001, sessionId, QByteArray(), 500);
    socket.disconnectFromHost();
    return true;
}

int BiometricDeviceManager::syncAttendanceTerminal(const QString &host, quint16 port, QString *message) {
    // The terminal may keep the session waiting up to its deadline, and its log takes seconds to
    // reconcile: both run on a worker while this thread's events go on (the desk's window, the
    // phones' requests), and its caller waits for them as a slot waits on a printer.
    int taken = 0;
    QString said;
    QEventLoop loop;
    syncOnWorker(host, port, DatabaseManager::instance()->actingUser(), &loop,
                 [&](int reconciled, const QString &summary) {
                     taken = reconciled;
                     said = summary;
                     loop.quit();
                 });
    {
        // Whatever the loop runs meanwhile acts for its own user, not for this sync's caller.
        const ActingUserPause pause;
        loop.exec();
    }
    if (message) *message = said;
    return taken;
}

void BiometricDeviceManager::reconcileLog(const QString &host, quint16 port, const QByteArray &data,
                                          SyncOutcome *outcome) {
    const QString endpoint = QStringLiteral("%1:%2").arg(host).arg(port);
    const QString deviceName = QStringLiteral("ZKTeco Terminal (%1)").arg(endpoint);
    const QList<TerminalPunch> punches = decodeAttendanceBuffer(data);

    DatabaseManager *database = DatabaseManager::instance();
    int reconciled = 0;
    int corrected = 0;
    int kept = 0;
    // What stopped the sync, and what of the log stands: the slices before the failure do.
    const auto stop = [&](const QString &failure) {
        outcome->message = kept == 0 ? failure
                                     : QStringLiteral("%1 %2 punches of the log were kept before it stopped; "
                                                      "syncing again takes the rest.")
                                           .arg(failure)
                                           .arg(kept);
        outcome->taken = reconciled;
    };
    std::optional<DeviceStore> devices;
    std::optional<PunchDirectory> directory;
    std::optional<AuditAppender> audit;
    for (qsizetype next = 0; next == 0 || next < punches.size();) {
        // A slice a few hundred punches long is one transaction, taken whole or not at all. The log
        // whole in one would hold the school file's write lock for seconds, and every phone's
        // sign-in and every save at a desk would wait behind it: between two slices the lock is
        // left free for a moment, for the writers waiting on it.
        if (next > 0) QThread::msleep(kSliceYieldMs);
        TransactionGuard transaction(database->database());
        if (!transaction.isOpen()) {
            stop(transaction.openError());
            return;
        }
        if (!directory) {
            devices.emplace(database->devices());
            directory.emplace(*database, PunchDirectory::Mode::WholeLog);
            // Prepared once for the log: each marking punch appends an entry under its slice's lock.
            audit.emplace(database->database(), database->auditTrail());
        }
        int sliceReconciled = 0;
        int sliceCorrected = 0;
        QList<BiometricPunchLogRecord> slice;
        const qsizetype end = std::min<qsizetype>(next + kPunchesPerSlice, punches.size());
        for (qsizetype at = next; at < end; ++at) {
            const TerminalPunch &punch = punches.at(at);
            // A terminal sends its whole log every time; what the log already holds was decided
            // then. A log that could not be asked is no answer that the punch is new: the sync stops.
            const Fetched<bool> logged =
                devices->isPunchLogged(endpoint, punch.userId.trimmed(),
                                       punch.timestamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            if (!logged.ok()) {
                stop(logged.why());
                return;
            }
            if (logged.value()) continue;
            QString punchFailure;
            const BiometricPunchLogRecord record =
                reconcile(*directory, *audit, deviceName, endpoint, punch.userId, punch.verifyMode,
                          punch.timestamp, QString(), {}, &punchFailure);
            // The slice is taken whole or not at all: the transaction rolls back what went before.
            if (!punchFailure.isEmpty()) {
                stop(punchFailure);
                return;
            }
            if (record.mapped_person_id > 0) ++sliceReconciled;
            if (record.attendance_action.startsWith(QLatin1String("CORRECTED_"))) ++sliceCorrected;
            slice.append(record);
        }
        QString error;
        if (!transaction.commit(&error)) {
            stop(error);
            return;
        }
        reconciled += sliceReconciled;
        corrected += sliceCorrected;
        kept += int(end - next);
        outcome->processed += slice;
        next = end;
        if (punches.isEmpty()) break;
    }
    outcome->message =
        QStringLiteral("Synced %1 biometric punches from %2 (%3 attendance records auto-corrected).")
            .arg(reconciled)
            .arg(endpoint)
            .arg(corrected);
    outcome->taken = reconciled;
    outcome->committed = true;
}

BiometricPunchLogRecord
BiometricDeviceManager::processBiometricPunch(const QString &deviceName, const QString &deviceEndpoint,
                                              const QString &punchIdentifier, const QString &verifyMode,
                                              const QDateTime &punchTime, const QString &nameHint,
                                              const PunchAdmission &mayMarkPerson, QString *failure) {
    DatabaseManager *database = DatabaseManager::instance();
    PunchDirectory directory(*database, PunchDirectory::Mode::SinglePunch);
    // One wait for the write lock, not one per write; a lock held elsewhere past the busy limit
    // fails here, and the punch is still matched so that the refusal can name its learner.
    TransactionGuard transaction(database->database());
    QString failed = transaction.isOpen() ? QString() : transaction.openError();
    if (!transaction.isOpen() && failed.isEmpty()) failed = QStringLiteral("The punch could not be written.");
    const QHash<int, QDateTime> lastPunches = lastPunchTimes();
    AuditAppender audit(database->database(), database->auditTrail());
    BiometricPunchLogRecord record = reconcile(directory, audit, deviceName, deviceEndpoint, punchIdentifier,
                                               verifyMode, punchTime, nameHint, mayMarkPerson, &failed);
    // A punch refused for its learner writes nothing, so a write lock it could not take is no failure.
    if (record.attendance_action == QLatin1String("OUT_OF_SCOPE")) return record;
    // A refused commit is the punch's failure whether or not the driver gave it words.
    if (failed.isEmpty() && !transaction.commit(&failed) && failed.isEmpty())
        failed = QStringLiteral("The punch could not be written.");
    if (!failed.isEmpty()) {
        // Nothing of the punch stands, so a second try is not a duplicate of it.
        {
            const QMutexLocker lock(&m_punchTimesMutex);
            m_lastPunchTimes = lastPunches;
        }
        if (failure) *failure = failed;
        return record;
    }
    emit punchProcessed(record);
    return record;
}

QString BiometricDeviceManager::punchNotRecordedText(const BiometricPunchLogRecord &record,
                                                     const Failure &failure) {
    const QString who = record.mapped_name.isEmpty()
                            ? QStringLiteral("'%1'").arg(record.device_user_id)
                            : QStringLiteral("%1 (%2)").arg(record.mapped_name, record.mapped_code);
    return QStringLiteral("Punch not recorded for %1: neither the attendance mark nor the punch log was "
                          "written (%2). Please try again.")
        .arg(who, failureReason(failure));
}

BiometricPunchLogRecord BiometricDeviceManager::reconcile(
    PunchDirectory &directory, AuditAppender &audit, const QString &deviceName, const QString &deviceEndpoint,
    const QString &punchIdentifier, const QString &verifyMode, const QDateTime &punchTime,
    const QString &nameHint, const PunchAdmission &mayMarkPerson, QString *failure) {
    DatabaseManager *database = DatabaseManager::instance();
    const QString idText = punchIdentifier.trimmed();
    BiometricPunchLogRecord record;
    record.device_name = orDefault(deviceName, QStringLiteral("ZKTeco Biometric Gate"));
    record.device_endpoint = orDefault(deviceEndpoint, QStringLiteral("127.0.0.1:14370"));
    record.device_user_id = idText;
    record.verify_mode = orDefault(verifyMode, QStringLiteral("FINGERPRINT"));
    record.punch_timestamp = punchTime.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    record.mapped_person_type = QStringLiteral("UNKNOWN");
    record.match_strategy = QStringLiteral("UNMAPPED");
    record.attendance_action = QStringLiteral("UNMAPPED_PENDING");

    const auto matchLearner = [&record](const LearnerCode &learner, const char *strategy, int confidence) {
        record.mapped_person_type = QStringLiteral("STUDENT");
        record.mapped_person_id = learner.id;
        record.mapped_code = learner.admission_no;
        record.mapped_name = learner.full_name;
        record.match_strategy = QLatin1String(strategy);
        record.confidence_pct = confidence;
    };
    const auto matchEnrolment = [&record](const BiometricEnrollmentRecord &e, const char *strategy,
                                          int confidence) {
        record.mapped_person_type = e.person_type;
        record.mapped_person_id = e.person_id;
        record.mapped_code = e.person_code;
        record.mapped_name = e.person_name;
        record.match_strategy = QLatin1String(strategy);
        record.confidence_pct = confidence;
    };

    bool matched = false;
    // Stored only once the punch is known to be allowed.
    std::optional<BiometricEnrollmentRecord> autoEnrolment;
    if (const BiometricEnrollmentRecord *e = directory.enrolmentByIdentifier(idText)) {
        matchEnrolment(*e, "EXACT_ENROLLMENT", 100);
        matched = true;
    } else if (const BiometricEnrollmentRecord *card = directory.enrolmentByCard(idText)) {
        matchEnrolment(*card, "CARD_UID_MATCH", 99);
        matched = true;
    } else if (const LearnerCode *printed = directory.learnerByPrintedCode(idText)) {
        matchLearner(*printed, "QR_BARCODE_MATCH", 98);
        matched = true;
    } else if (const StaffRecord *staff = directory.staffByNumber(idText)) {
        record.mapped_person_type = QStringLiteral("STAFF");
        record.mapped_person_id = staff->id;
        record.mapped_code = staff->staff_no;
        record.mapped_name = staff->full_name;
        record.match_strategy = QStringLiteral("STAFF_ID_MATCH");
        record.confidence_pct = 98;
        matched = true;
    }
    if (!matched) {
        static const QRegularExpression trailingDigits(QStringLiteral("([0-9]+)$"));
        const QRegularExpressionMatch digits = trailingDigits.match(idText);
        if (digits.hasMatch()) {
            bool ok = false;
            qint64 n = digits.captured(1).toInt(&ok);
            if (!ok) n = 0;
            qint64 pin = n;
            if (n >= 1001 && n <= 1999)
                pin = n - 1000;
            else if (n > 2026000)
                pin = n - 2026000;
            const QString suffix = QStringLiteral("-%1").arg(pin, 3, 10, QLatin1Char('0'));
            if (const LearnerCode *learner = directory.learnerByPin(int(pin), suffix)) {
                matchLearner(*learner, "NUMERIC_PIN_HEURISTIC", 94);
                matched = true;
                BiometricEnrollmentRecord enrolment;
                enrolment.person_type = QStringLiteral("STUDENT");
                enrolment.person_id = learner->id;
                enrolment.person_code = learner->admission_no;
                enrolment.person_name = learner->full_name;
                enrolment.device_user_id = idText;
                enrolment.card_uid = QStringLiteral("RFID-KE-%1").arg(learner->id + 9000);
                enrolment.finger_index = 6;
                enrolment.template_hash =
                    QStringLiteral("ZKFP10-AUTO-%1").arg(learner->id, 4, 10, QLatin1Char('0'));
                autoEnrolment = enrolment;
            }
        }
    }
    if (!matched) {
        QString probe = nameHint;
        if (probe.isEmpty() && idText.size() >= 4) probe = idText;
        if (!probe.isEmpty()) {
            if (const LearnerCode *learner = directory.learnerByName(probe.toLower()))
                matchLearner(*learner, "FUZZY_NAME_MATCH", 86);
        }
    }

    // A punch matched to nobody is asked about too, as "UNKNOWN" with id 0: a caller that reaches
    // only some learners turns it down as it turns down one outside its reach, so that the two
    // read alike and a code tried tells nothing of whom it names.
    const bool person = (record.mapped_person_type == QLatin1String("STUDENT") ||
                         record.mapped_person_type == QLatin1String("STAFF")) &&
                        record.mapped_person_id >= 1;
    if ((person || record.mapped_person_id < 1) && mayMarkPerson &&
        !mayMarkPerson(record.mapped_person_type, record.mapped_person_id)) {
        record.attendance_action = QStringLiteral("OUT_OF_SCOPE");
        return record;
    }
    // Enrolments, learners or staff that could not be read make no punch of nobody, nor one
    // matched past the person it was enrolled for: it is dropped whole.
    if (!directory.readFailure().isEmpty() && failure && failure->isEmpty())
        *failure = directory.readFailure();
    if (autoEnrolment && punchStep(failure, [&](QString *error) {
            return database->saveBiometricEnrollment(*autoEnrolment, error);
        }))
        directory.addEnrolment(*autoEnrolment);

    if (record.mapped_person_type == QLatin1String("STUDENT") && record.mapped_person_id >= 1) {
        const int learnerId = record.mapped_person_id;
        const QString date = punchTime.date().toString(Qt::ISODate);
        const QString time = punchTime.toString(QStringLiteral("HH:mm"));
        const QTime t = punchTime.time();
        AttendanceRecord row;
        // A day's mark that could not be read is not a day without one.
        bool found = false;
        punchStep(failure, [&](QString *error) {
            const Fetched<std::optional<AttendanceRecord>> entry =
                database->fetchAttendanceEntry(learnerId, date);
            if (!entry.ok()) {
                *error = entry.why();
                return false;
            }
            found = entry.value().has_value();
            if (found) row = *entry.value();
            return true;
        });
        const QString status = found ? row.status : QString();
        const bool presentOrLate =
            found && (status == QLatin1String("Present") || status == QLatin1String("Late"));
        // A terminal's log is reconciled on a worker thread while the desk and the phones punch.
        qint64 sincePrevious = 0;
        bool repeated = false;
        {
            const QMutexLocker lock(&m_punchTimesMutex);
            const auto it = m_lastPunchTimes.constFind(learnerId);
            sincePrevious = it != m_lastPunchTimes.constEnd() ? it->secsTo(punchTime) : 0;
            repeated =
                it != m_lastPunchTimes.constEnd() && qAbs(sincePrevious) <= kDebounceSeconds && presentOrLate;
            if (!repeated) m_lastPunchTimes.insert(learnerId, punchTime);
        }
        if (repeated) {
            record.attendance_action = QStringLiteral("DUPLICATE_IGNORED");
            record.notes =
                QStringLiteral("Duplicate scan within 10-min debounce window (%1s); preserved '%2'.")
                    .arg(sincePrevious)
                    .arg(status);
        } else {
            const auto save = [&](const QString &newStatus, const QString &remarks) {
                punchStep(failure, [&](QString *error) {
                    // A punch changes a learner's register as a person at the desk would: it is
                    // entered in the trail with the mark, in the caller's transaction, which
                    // keeps or drops the two together with the punch's log row.
                    return database->saveAttendanceMark(learnerId, date, newStatus, remarks, error) &&
                           audit.append(QStringLiteral("ATTENDANCE_PUNCH"),
                                        QStringLiteral("%1 (%2) marked %3 on %4 by a punch at %5 (%6)")
                                            .arg(record.mapped_name, record.mapped_code, newStatus, date,
                                                 time, record.verify_mode),
                                        error);
                });
            };
            if (t >= kDeparture && presentOrLate) {
                const QString remarks = row.remarks.contains(QLatin1String("Checked Out"))
                                            ? row.remarks
                                            : QStringLiteral("%1 | Checked Out %2 (%3)")
                                                  .arg(row.remarks, time, record.verify_mode);
                save(status, remarks);
                record.attendance_action = QStringLiteral("CHECKOUT_UPDATED");
                record.notes = QStringLiteral("Preserved morning '%1' status and logged departure at %2.")
                                   .arg(status, time);
            } else if (t <= kLateAfter) {
                if (found && (status == QLatin1String("Absent") || status == QLatin1String("Late"))) {
                    record.notes = QStringLiteral("Auto-corrected %1 -> Present (Biometric %2 at %3 via %4)")
                                       .arg(status, record.verify_mode, time, record.match_strategy);
                    record.attendance_action = QStringLiteral("CORRECTED_ABSENT_TO_PRESENT");
                } else {
                    record.notes = QStringLiteral("Arrived %1 (%2 - %3% match)")
                                       .arg(time, record.verify_mode)
                                       .arg(record.confidence_pct);
                    record.attendance_action = QStringLiteral("MARKED_PRESENT");
                }
                save(QStringLiteral("Present"), record.notes);
            } else {
                const qint64 span = kSchoolStart.secsTo(t);
                const qint64 minutes = span < 120 ? 1 : span / 60;
                if (found && status == QLatin1String("Absent")) {
                    record.notes =
                        QStringLiteral("Auto-corrected Absent -> Late (Arrived %1, +%2m late via %3)")
                            .arg(time)
                            .arg(minutes)
                            .arg(record.verify_mode);
                    record.attendance_action = QStringLiteral("CORRECTED_ABSENT_TO_LATE");
                    save(QStringLiteral("Late"), record.notes);
                } else if (found && status == QLatin1String("Present")) {
                    record.attendance_action = QStringLiteral("DUPLICATE_IGNORED");
                    record.notes =
                        QStringLiteral("Learner already verified Present earlier today; kept 'Present'.");
                } else {
                    record.notes = QStringLiteral("Arrived %1 (+%2m late via %3)")
                                       .arg(time)
                                       .arg(minutes)
                                       .arg(record.verify_mode);
                    record.attendance_action = QStringLiteral("MARKED_LATE");
                    save(QStringLiteral("Late"), record.notes);
                }
            }
        }
    } else if (record.mapped_person_type == QLatin1String("STAFF") && record.mapped_person_id > 0) {
        record.attendance_action = QStringLiteral("STAFF_CLOCK_IN");
        record.notes = QStringLiteral("Staff attendance recorded at %1 via %2")
                           .arg(punchTime.toString(QStringLiteral("HH:mm")), record.verify_mode);
    } else {
        record.notes =
            QStringLiteral("Unrecognized biometric ID '%1' — available for 1-click assignment.").arg(idText);
    }

    punchStep(failure, [&](QString *error) { return database->addBiometricPunchLog(record, error); });
    return record;
}

bool BiometricDeviceManager::startDemoTerminal(quint16 requestedPort) {
    ensureDemoTerminal();
    if (!m_demo->hasLines()) {
        const QString today = Clock::currentDate().toString(Qt::ISODate);
        for (const char *line :
             {"1001|FINGERPRINT|%1T07:42:10", "1002|FINGERPRINT|%1T07:48:25", "1008|FINGERPRINT|%1T07:54:00",
              "1009|FINGERPRINT|%1T08:19:30", "RFID-KE-9003|RFID_CARD|%1T07:51:12"})
            m_demo->appendLine(QString::fromLatin1(line).arg(today));
    }
    if (m_demo->isListening()) return true;
    quint16 bound = 0;
    QMetaObject::invokeMethod(m_demo, "listen", Qt::BlockingQueuedConnection, Q_RETURN_ARG(quint16, bound),
                              Q_ARG(quint16, requestedPort));
    if (bound == 0) return false;
    m_demoPort = bound;
    return true;
}

bool BiometricDeviceManager::isDemoTerminalListening() const {
    return m_demo && m_demo->isListening();
}

void BiometricDeviceManager::stopDemoTerminal() {
    if (m_demo) QMetaObject::invokeMethod(m_demo, "close", Qt::BlockingQueuedConnection);
}

void BiometricDeviceManager::queueDemoPunch(const QString &userId, const QString &verifyMode,
                                            const QDateTime &time) {
    ensureDemoTerminal();
    m_demo->appendLine(QStringLiteral("%1|%2|%3")
                           .arg(userId.trimmed(), verifyMode.trimmed(),
                                time.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"))));
}

void BiometricDeviceManager::ensureDemoTerminal() {
    if (m_demo) return;
    m_demoThread = new QThread;
    m_demoThread->setObjectName(QStringLiteral("DemoTerminal"));
    m_demo = new DemoTerminal;
    m_demo->moveToThread(m_demoThread);
    m_demoThread->start();
    qAddPostRoutine(&BiometricDeviceManager::shutDownDemoTerminal);
}

// The terminal's thread ends with the application object, before the statics go.
void BiometricDeviceManager::shutDownDemoTerminal() {
    BiometricDeviceManager *manager = instance();
    if (!manager->m_demo) return;
    manager->stopDemoTerminal();
    manager->m_demo->deleteLater();
    manager->m_demoThread->quit();
    manager->m_demoThread->wait();
    delete manager->m_demoThread;
    manager->m_demo = nullptr;
    manager->m_demoThread = nullptr;
}

} // namespace quellora
