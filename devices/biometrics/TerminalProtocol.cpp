/*
 * Builds and parses the terminals' framed packets, reads one reply at a time from a socket, and
 * decodes a downloaded punch log. A frame is a marker and a length around an inner part whose
 * checksum covers header and payload; building and parsing share that checksum, so a change to one
 * side must be made to the other. readTerminalReply gathers bytes in the caller's buffer until a
 * whole frame is there and then hands it to parseTerminalPacket. The log decoder picks between
 * text lines and two binary record sizes from the data alone.
 */
#include "devices/biometrics/TerminalProtocol.h"

#include "core/util/Clock.h"

#include <QAbstractSocket>
#include <QtEndian>

namespace quellora {

namespace {

const char kMarker[] = {'\x50', '\x50', '\x82', '\x7D'};

bool startsWithMarker(const QByteArray &bytes) {
    return bytes.size() >= 4 && bytes.startsWith(QByteArray::fromRawData(kMarker, 4));
}

// There is no bounds check here or in read32: the caller must have made sure that the bytes from
// the offset on exist. The offset need not be aligned.
quint16 read16(const QByteArray &bytes, qsizetype offset) {
    return qFromLittleEndian<quint16>(bytes.constData() + offset);
}

quint32 read32(const QByteArray &bytes, qsizetype offset) {
    return qFromLittleEndian<quint32>(bytes.constData() + offset);
}

void append16(QByteArray &bytes, quint16 value) {
    bytes.append(char(value & 0xFF));
    bytes.append(char(value >> 8));
}

// Codes without a case of their own, unknown ones included, count as a fingerprint.
QString verifyModeOf(quint8 code) {
    switch (code) {
    case 2:
    case 4:
        return QStringLiteral("RFID_CARD");
    case 3:
        return QStringLiteral("PIN");
    case 15:
        return QStringLiteral("FACE");
    default:
        return QStringLiteral("FINGERPRINT");
    }
}

QList<TerminalPunch> decodeTextLog(const QByteArray &data) {
    QList<TerminalPunch> punches;
    const QStringList lines = QString::fromUtf8(data).trimmed().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const QStringList fields = line.trimmed().split(QLatin1Char('|'));
        // A line needs id, verify mode and time, in that order; shorter lines are skipped and
        // further fields ignored.
        if (fields.size() < 3) continue;
        TerminalPunch punch;
        punch.userId = fields.at(0).trimmed();
        punch.verifyMode = fields.at(1).trimmed();
        punch.timestamp = QDateTime::fromString(fields.at(2).trimmed(), Qt::ISODate);
        // A time written in UTC or with an offset is moved into the school's own time: the
        // register's day and the lateness rule read the punch's local date and clock time.
        if (punch.timestamp.isValid() && punch.timestamp.timeSpec() != Qt::LocalTime)
            punch.timestamp = punch.timestamp.toLocalTime();
        // A line whose time cannot be read is kept and stamped with the current time, whereas a
        // binary record with a bad time is dropped.
        if (!punch.timestamp.isValid()) punch.timestamp = Clock::currentDateTime();
        punches << punch;
    }
    return punches;
}

// The packed 32-bit time can reach the year 2133, so the upper limit is what turns away damaged
// binary stamps.
bool plausibleTime(const QDateTime &time) {
    return time.isValid() && time.date().year() >= 2000 && time.date().year() <= 2099;
}

} // namespace

// Adds the bytes as little-endian 16-bit words, folding each carry back into the low end, and
// returns the complement. The words 1 and 2 give 3, so the result is 0xFFFC; a sum of 0x10001
// folds to 2.
quint16 terminalChecksum(const QByteArray &bytes) {
    quint32 sum = 0;
    const qsizetype n = bytes.size();
    qsizetype i = 0;
    for (; i + 1 < n; i += 2) {
        sum += read16(bytes, i);
        if (sum >= 0x10000) sum = (sum & 0xFFFF) + 1;
    }
    // An odd last byte counts as the low half of a word whose high half is zero.
    if (i < n) sum += quint8(bytes.at(i));
    if (sum >= 0x10000) sum = (sum & 0xFFFF) + 1;
    return quint16(~sum & 0xFFFF);
}

QByteArray buildTerminalPacket(quint16 command, quint16 sessionId, quint16 replyId,
                               const QByteArray &payload) {
    QByteArray inner;
    inner.reserve(8 + payload.size());
    append16(inner, command);
    // The checksum field is zero while the sum is taken and is filled in afterwards. Command 1000
    // (0x03E8) with zero ids and no payload gives 0xFC17, stored as the bytes 17 FC.
    append16(inner, 0);
    append16(inner, sessionId);
    append16(inner, replyId);
    inner.append(payload);
    const quint16 checksum = terminalChecksum(inner);
    inner[2] = char(checksum & 0xFF);
    inner[3] = char(checksum >> 8);
    QByteArray packet(kMarker, 4);
    const quint32 length = quint32(inner.size());
    for (int shift = 0; shift < 32; shift += 8)
        packet.append(char((length >> shift) & 0xFF));
    packet.append(inner);
    return packet;
}

bool parseTerminalPacket(const QByteArray &bytes, quint16 *command, quint16 *sessionId, quint16 *replyId,
                         QByteArray *payload) {
    // Sixteen bytes is the smallest packet: marker 4, length 4 and inner header 8. The
    // fixed-offset reads below depend on this test.
    if (bytes.size() < 16 || !startsWithMarker(bytes)) return false;
    // In 64 bits: a declared length near 4 GB must not wrap past the size test.
    const quint64 length = read32(bytes, 4);
    if (length < 8 || length + 8 > quint64(bytes.size())) return false;
    // Only the declared length is taken, so bytes after the frame are ignored.
    QByteArray inner = bytes.mid(8, qsizetype(length));
    const quint16 received = read16(inner, 2);
    // The sender summed with this field at zero, so it is cleared again before the sum is
    // compared.
    inner[2] = 0;
    inner[3] = 0;
    if (terminalChecksum(inner) != received) return false;
    // The outputs are written only once the checksum holds; after a false return they keep what
    // the caller had in them.
    if (command) *command = read16(inner, 0);
    if (sessionId) *sessionId = read16(inner, 4);
    if (replyId) *replyId = read16(inner, 6);
    if (payload) *payload = inner.mid(8);
    return true;
}

// Reverses the key's 32 bits, adds the session id (wrapping at 32 bits), XORs the bytes with four
// letters, then swaps the two halves and XORs with a constant that also stands as the third byte.
// Key 0 with session 0 gives 61 7D 32 79 in hex.
QByteArray makeCommKey(qint32 key, quint16 sessionId) {
    const quint32 k = quint32(key);
    quint32 reversed = 0;
    for (int bit = 0; bit < 32; ++bit)
        if (k & (1u << bit)) reversed |= 1u << (31 - bit);
    const quint32 mixed = reversed + sessionId;
    quint8 b[4] = {quint8(mixed & 0xFF), quint8((mixed >> 8) & 0xFF), quint8((mixed >> 16) & 0xFF),
                   quint8((mixed >> 24) & 0xFF)};
    b[0] ^= 'Z';
    b[1] ^= 'K';
    b[2] ^= 'S';
    b[3] ^= 'O';
    const quint8 B = 50;
    QByteArray out(4, '\0');
    out[0] = char(b[2] ^ B);
    out[1] = char(b[3] ^ B);
    out[2] = char(B);
    out[3] = char(b[1] ^ B);
    return out;
}

// Unpacks a count of seconds in which every month has 31 days and years start at 2000. For
// 777976200 the time part is 08:30:00 and the day count 9004: 9004 % 31 = 14 gives day 15, 290 %
// 12 = 2 gives March, and 290 / 12 = 24 gives 2024.
QDateTime decodeTerminalTime(quint32 value) {
    const int second = int(value % 60);
    const int minute = int((value / 60) % 60);
    const int hour = int((value / 3600) % 24);
    const quint32 d = value / 86400;
    const int day = int(d % 31) + 1;
    const quint32 m = d / 31;
    const int month = int(m % 12) + 1;
    const int year = int(m / 12) + 2000;
    const QDate date(year, month, day);
    // Since every month has 31 slots, a value can name a day such as 31 February; that gives an
    // invalid time, which the log decoder skips.
    if (!date.isValid()) return QDateTime();
    return QDateTime(date, QTime(hour, minute, second));
}

QList<TerminalPunch> decodeAttendanceBuffer(const QByteArray &data) {
    if (data.isEmpty()) return {};
    // Binary records hold zero bytes (the padding of the id, the unused tail), which no text log
    // does, and any other byte in their time stamps, '|' and line feeds included: a large
    // binary log nearly always holds a "line" with two bars, and read as text it would give
    // garbage punches in place of its real ones.
    if (data.contains('|') && !data.contains('\0')) {
        const QList<TerminalPunch> text = decodeTextLog(data);
        if (!text.isEmpty()) return text;
    }
    qsizetype n = data.size();
    if (n < 4) return {};
    const qint32 h = qint32(read32(data, 0));
    qsizetype offset = 0;
    // A length four over a multiple of a record size means a four-byte prefix, which is stepped
    // over. 84 bytes leave 80, or two 40-byte records; 36 bytes leave 32, or two 16-byte ones.
    if ((qint64(h) == qint64(n) - 4 && (h % 40 == 0 || h % 16 == 0)) || n % 40 == 4 || n % 16 == 4) {
        offset = 4;
        n -= 4;
    }
    int recordSize = 0;
    // The larger size is tried first, so a length that fits both, such as 80, is read as 40-byte
    // records.
    if (n >= 40 && n % 40 == 0)
        recordSize = 40;
    else if (n >= 16 && n % 16 == 0)
        recordSize = 16;
    else
        return {};
    QList<TerminalPunch> punches;
    punches.reserve(n / recordSize);
    for (qsizetype at = offset; at + recordSize <= offset + n; at += recordSize) {
        TerminalPunch punch;
        quint8 verify = 0;
        quint32 encoded = 0;
        if (recordSize == 40) {
            // In a 40-byte record the id text fills bytes 2 to 25 and ends at the first zero byte,
            // the verify code is byte 26 and the time starts at 27. When the text is empty, the
            // number in bytes 0 and 1 serves as the id.
            const QByteArray idField = data.mid(at + 2, 24);
            const qsizetype zero = idField.indexOf('\0');
            punch.userId = QString::fromLatin1(zero < 0 ? idField : idField.left(zero)).trimmed();
            if (punch.userId.isEmpty()) punch.userId = QString::number(read16(data, at));
            verify = quint8(data.at(at + 26));
            encoded = read32(data, at + 27);
        } else {
            // A 16-byte record has only the numeric id in bytes 0 and 1, the verify code in byte 3
            // and the time from byte 4.
            punch.userId = QString::number(read16(data, at));
            verify = quint8(data.at(at + 3));
            encoded = read32(data, at + 4);
        }
        punch.verifyMode = verifyModeOf(verify);
        punch.timestamp = decodeTerminalTime(encoded);
        if (!plausibleTime(punch.timestamp)) continue;
        punches << punch;
    }
    return punches;
}

bool readTerminalReply(QByteArray &buffer, QAbstractSocket &socket, int timeoutMs, quint16 *command,
                       quint16 *sessionId, quint16 *replyId, QByteArray *payload,
                       const TerminalReadLimits &limits, TerminalReadFailure *failure) {
    const auto fail = [failure](TerminalReadFailure why) {
        if (failure) *failure = why;
        return false;
    };
    if (failure) *failure = TerminalReadFailure::None;
    QDeadlineTimer deadline(timeoutMs);
    // The earlier of the two deadlines counts. A session deadline of Forever compares as the
    // largest value, so it never replaces a finite one.
    if (limits.sessionDeadline.deadline() < deadline.deadline()) deadline = limits.sessionDeadline;
    for (;;) {
        qint64 frame = -1;
        // A peer that speaks anything else shows it in its first bytes: no need to wait for eight.
        if (!QByteArray::fromRawData(kMarker, 4).startsWith(buffer.left(4)))
            return fail(TerminalReadFailure::NotTheProtocol);
        if (buffer.size() >= 8) {
            frame = qint64(read32(buffer, 4)) + 8;
            // A declared length past what any log needs is refused before a byte of it is awaited.
            if (frame > limits.maxFrameBytes) return fail(TerminalReadFailure::TooLarge);
            if (buffer.size() >= frame) {
                const QByteArray packet = buffer.left(qsizetype(frame));
                // Only this frame is taken out, so bytes of a following reply stay for the next
                // call. A frame that then fails to parse is gone from the buffer as well.
                buffer.remove(0, qsizetype(frame));
                if (!parseTerminalPacket(packet, command, sessionId, replyId, payload))
                    return fail(TerminalReadFailure::NotTheProtocol);
                return true;
            }
        }
        const qint64 left = deadline.remainingTime();
        // Zero alone means expired: a timer that never runs out reports -1, which passes this test
        // and makes waitForReadyRead wait without limit.
        if (left == 0) return fail(TerminalReadFailure::TimedOut);
        // Bytes the socket already holds are read without waiting, since no new readyRead may come
        // for them.
        if (socket.bytesAvailable() <= 0 && !socket.waitForReadyRead(int(qMin<qint64>(left, INT_MAX))))
            return fail(socket.state() == QAbstractSocket::ConnectedState &&
                                socket.error() == QAbstractSocket::SocketTimeoutError
                            ? TerminalReadFailure::TimedOut
                            : TerminalReadFailure::Closed);
        // Only as much as the frame still lacks (or its header), so the buffer never outgrows it.
        const qint64 wanted = frame > 0 ? frame - buffer.size() : 8 - buffer.size();
        // The first rounds fetch the eight bytes of marker and length; once the length is known,
        // the rest of the frame is asked for.
        buffer.append(socket.read(qMax<qint64>(wanted, 1)));
    }
}

} // namespace quellora
