#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QList>
#include <QString>

class QAbstractSocket;

namespace quellora {

// One punch as a terminal's log holds it.
struct TerminalPunch {
    QString userId;
    QString verifyMode;
    QDateTime timestamp;
};

// The attendance terminals' TCP packets: the marker, the inner length, then command,
// checksum, session id and reply id, all little-endian, and the payload.
QByteArray buildTerminalPacket(quint16 command, quint16 sessionId, quint16 replyId,
                               const QByteArray &payload = QByteArray());
bool parseTerminalPacket(const QByteArray &bytes, quint16 *command = nullptr, quint16 *sessionId = nullptr,
                         quint16 *replyId = nullptr, QByteArray *payload = nullptr);
quint16 terminalChecksum(const QByteArray &bytes);
// The comm key as the terminal expects it for this session.
QByteArray makeCommKey(qint32 key, quint16 sessionId);
// The terminal's packed date and time; invalid for a date that does not exist.
QDateTime decodeTerminalTime(quint32 value);
// The downloaded log, as text lines or binary records; empty for data it cannot read.
QList<TerminalPunch> decodeAttendanceBuffer(const QByteArray &data);

// Limits of one read, so that a peer cannot make a session wait or grow without end: the
// session's own deadline, and the largest frame it accepts.
struct TerminalReadLimits {
    QDeadlineTimer sessionDeadline = QDeadlineTimer(QDeadlineTimer::Forever);
    qint64 maxFrameBytes = 64 * 1024 * 1024;
};

// Why a reply could not be read, so that a session can say what the terminal did.
enum class TerminalReadFailure { None, TimedOut, Closed, NotTheProtocol, TooLarge };

// One reply from the session's receive buffer, waiting for more bytes up to the time limit for
// the whole reply (and never past the session's deadline). A buffer that does not begin with the
// marker fails at once.
bool readTerminalReply(QByteArray &buffer, QAbstractSocket &socket, int timeoutMs, quint16 *command,
                       quint16 *sessionId, quint16 *replyId, QByteArray *payload,
                       const TerminalReadLimits &limits = {}, TerminalReadFailure *failure = nullptr);

} // namespace quellora
