/*
 * Checks the attendance terminal's wire format without a socket or a database: packet framing,
 * checksum, key scrambling, time packing and log decoding. The record builders lay out bytes by
 * hand around packed times, and describe() flattens the decoded punches into one string, so a
 * table row can state its whole expected result. Fixed inputs are compared with fixed results, and
 * a last check feeds seeded random bytes to the log and packet decoders.
 */
#include "devices/biometrics/TerminalProtocol.h"

#include <QRandomGenerator>
#include <QTest>
#include <QtEndian>

using namespace quellora;

namespace {

// A 40-byte record: user number, id text, verify code and the packed time.
QByteArray record40(quint16 number, const QByteArray &id, quint8 verify, quint32 time) {
    // The number fills bytes 0-1, the id 2-25, the verify code 26 and the time 27-30. The
    // replace() removes as many bytes as it inserts, so the record stays 40 bytes long even when a
    // longer id is cut to 24.
    QByteArray r(40, '\0');
    qToLittleEndian(number, r.data());
    r.replace(2, qMin<qsizetype>(id.size(), 24), id.left(24));
    r[26] = char(verify);
    qToLittleEndian(time, r.data() + 27);
    return r;
}

// This layout has no id text, so its punches are named by the user number. Byte 2 stays zero, byte
// 3 is the verify code and bytes 4-7 are the time.
QByteArray record16(quint16 number, quint8 verify, quint32 time) {
    QByteArray r(16, '\0');
    qToLittleEndian(number, r.data());
    r[3] = char(verify);
    qToLittleEndian(time, r.data() + 4);
    return r;
}

// 2026-03-14 07:42:10 in the terminal's packing.
quint32 packed(int year, int month, int day, int h, int m, int s) {
    // Each month counts as 31 days, so the example gives (26 * 12 + 2) * 31 + 13 = 9747 days, and
    // 9747 * 86400 + 27730 = 842168530.
    return quint32(((year - 2000) * 12 + (month - 1)) * 31 + (day - 1)) * 86400u +
           quint32(h * 3600 + m * 60 + s);
}

QString describe(const QList<TerminalPunch> &punches) {
    QStringList lines;
    for (const TerminalPunch &p : punches)
        lines << QStringLiteral("%1/%2/%3").arg(p.userId, p.verifyMode, p.timestamp.toString(Qt::ISODate));
    // No punches give an empty string, which is what the rows expecting "" rely on.
    return lines.join(QLatin1Char(';'));
}

} // namespace

class TestTerminalProtocol : public QObject {
    Q_OBJECT

private slots:
    void packetsAndChecksums() {
        // The checksum is the complement of the summed words: 1000 + 0 + 1 = 0x03E9 gives 0xFC16,
        // stored low byte first as 16 fc.
        QCOMPARE(buildTerminalPacket(1000, 0, 1).toHex(' '),
                 QByteArray("50 50 82 7d 08 00 00 00 e8 03 16 fc 00 00 01 00"));
        QCOMPARE(terminalChecksum(QByteArray()), quint16(0xFFFF));
        // An odd last byte counts as the low half of a word.
        QCOMPARE(terminalChecksum(QByteArray("\x05", 1)), quint16(0xFFFA));
        // Two words that overflow fold back with the carry added.
        QCOMPARE(terminalChecksum(QByteArray::fromHex("ffffffff")), quint16(0x0000));
        // 0xFFFF + 0x0001 = 0x10000 folds to 1, whose complement is 0xFFFE.
        QCOMPARE(terminalChecksum(QByteArray::fromHex("ffff0100")), quint16(0xFFFE));

        const QByteArray packet = buildTerminalPacket(2000, 0x4B30, 7, QByteArrayLiteral("PAYLOAD!"));
        quint16 command = 0, session = 0, reply = 0;
        QByteArray payload;
        // Bytes after the declared length must not spoil the packet, since one socket read can
        // hold more than one.
        QVERIFY(parseTerminalPacket(packet + QByteArrayLiteral("trailing"), &command, &session, &reply,
                                    &payload));
        QCOMPARE(command, quint16(2000));
        QCOMPARE(session, quint16(0x4B30));
        QCOMPARE(reply, quint16(7));
        QCOMPARE(payload, QByteArrayLiteral("PAYLOAD!"));

        // Each copy breaks one rule: the checksum, the marker, a length beyond the buffer, a
        // length below the 8 header bytes it counts, a cut inside the header and a cut inside the
        // payload.
        QByteArray badSum = packet;
        badSum[10] = char(badSum[10] ^ 1);
        QByteArray badMarker = packet;
        badMarker[0] = 'Q';
        QByteArray huge = packet;
        qToLittleEndian<quint32>(0xFFFFFFFFu, huge.data() + 4);
        QByteArray shortLength = packet;
        qToLittleEndian<quint32>(7, shortLength.data() + 4);
        for (const QByteArray &bad :
             {badSum, badMarker, huge, shortLength, packet.left(15), packet.left(packet.size() - 1)})
            QVERIFY(!parseTerminalPacket(bad));
    }

    void commKey_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("session");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("zero") << 0 << 0 << QByteArray("617d3279");
        QTest::newRow("zero, demo session") << 0 << 19248 << QByteArray("617d3232");
        QTest::newRow("key and session") << 123456 << 0x1234 << QByteArray("267f32eb");
        // Adding session 1 to a key with all bits set wraps to zero, so the result equals that of
        // the zero row.
        QTest::newRow("all bits, wrapping") << -1 << 1 << QByteArray("617d3279");
        QTest::newRow("lowest bit") << 1 << 0 << QByteArray("61fd3279");
    }

    void commKey() {
        QFETCH(int, key);
        QFETCH(int, session);
        QFETCH(QByteArray, expected);
        QCOMPARE(makeCommKey(key, quint16(session)).toHex(), expected);
    }

    void terminalTimes_data() {
        QTest::addColumn<quint32>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("zero") << 0u << "2000-01-01T00:00:00";
        QTest::newRow("school morning") << packed(2026, 3, 14, 7, 42, 10) << "2026-03-14T07:42:10";
        // The packing can hold a day that the calendar lacks; it must decode as invalid, not roll
        // over into March.
        QTest::newRow("31 February") << packed(2026, 2, 31, 8, 0, 0) << "";
        // 0xFFFFFFFF is 49710 days and 23295 seconds; 49710 = 1603 * 31 + 17 and 1603 = 133 * 12 +
        // 7, hence 18 August 2133.
        QTest::newRow("largest value") << 0xFFFFFFFFu << "2133-08-18T06:28:15";
    }

    void terminalTimes() {
        QFETCH(quint32, value);
        QFETCH(QString, expected);
        const QDateTime decoded = decodeTerminalTime(value);
        QCOMPARE(decoded.isValid() ? decoded.toString(Qt::ISODate) : QString(), expected);
    }

    void recordLayouts_data() {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("expected");
        const quint32 t = packed(2026, 3, 14, 7, 42, 10);
        // 80 bytes divide by 16 as well as by 40, so the 40-byte layout has to win. The second
        // record has no id and falls back to its number, 77.
        const QByteArray two40 = record40(5, "1001", 1, t) + record40(77, QByteArray(), 4, t + 60);
        QByteArray header(4, '\0');
        qToLittleEndian<qint32>(80, header.data());
        QTest::newRow("40-byte records")
            << two40 << "1001/FINGERPRINT/2026-03-14T07:42:10;77/RFID_CARD/2026-03-14T07:43:10";
        QTest::newRow("size header before 80 bytes")
            << header + two40 << "1001/FINGERPRINT/2026-03-14T07:42:10;77/RFID_CARD/2026-03-14T07:43:10";
        QTest::newRow("36 bytes lose 4, give 16-byte records")
            << QByteArray(4, 'x') + record16(12, 3, t) + record16(13, 15, t)
            << "12/PIN/2026-03-14T07:42:10;13/FACE/2026-03-14T07:42:10";
        // The second time decodes to the year 2133, so that record is dropped while the first is
        // kept.
        QTest::newRow("year out of range skipped")
            << record16(1, 2, 0) + record16(2, 200, 0xFFFFFFFFu) << "1/RFID_CARD/2000-01-01T00:00:00";
        QTest::newRow("padded id trimmed")
            << record40(9, QByteArray(" 42 \0junk", 9), 0, t) << "42/FINGERPRINT/2026-03-14T07:42:10";
        QTest::newRow("text log")
            << QByteArray("1001|FINGERPRINT|2026-03-14T07:42:10|extra\nshort|line\n RFID-KE-9003 | RFID_CARD "
                          "|2026-03-14T07:51:12\n")
            << "1001/FINGERPRINT/2026-03-14T07:42:10;RFID-KE-9003/RFID_CARD/2026-03-14T07:51:12";
        // A log that writes its times in UTC or with an offset is read in the school's own time
        // (the tests run in Nairobi, UTC+3): the punch belongs to the day and hour at the gate.
        QTest::newRow("text log times with an offset")
            << QByteArray("1|PIN|2026-03-13T22:30:00Z\n2|PIN|2026-03-14T06:42:10+02:00\n"
                          "3|PIN|2026-03-14T07:42:10\n")
            << "1/PIN/2026-03-14T01:30:00;2/PIN/2026-03-14T07:42:10;3/PIN/2026-03-14T07:42:10";
        // Bars and line feeds inside binary records (here in the id and the time stamp) must not
        // make the log read as text.
        const quint32 lineFeed = (packed(2026, 3, 14, 7, 42, 10) & 0xFFFFFF00u) | 0x0Au;
        // 0x7C7C is two bar characters and also 31868 seconds, 08:51:08.
        QTest::newRow("binary records holding bars and line feeds")
            << record40(1, "7|8|9", 1, lineFeed) + record40(2, "x|y", 1, 0x7C7C)
            << QStringLiteral("7|8|9/FINGERPRINT/%1;x|y/FINGERPRINT/2000-01-01T08:51:08")
                   .arg(decodeTerminalTime(lineFeed).toString(Qt::ISODate));
        QTest::newRow("length of neither") << QByteArray(23, 'a') << "";
        QTest::newRow("too short") << QByteArray("abc") << "";
    }

    void recordLayouts() {
        QFETCH(QByteArray, data);
        QFETCH(QString, expected);
        QCOMPARE(describe(decodeAttendanceBuffer(data)), expected);
    }

    void textWithoutPunchesFallsBackToRecords() {
        const QByteArray data = "a|b\n" + QByteArray(12, '\0');
        QCOMPARE(data.size(), 16);
        // Read as a 16-byte record, the letters "a|" are the number 0x7C61 = 31841 and the line
        // feed is the verify code.
        QCOMPARE(describe(decodeAttendanceBuffer(data)),
                 QStringLiteral("31841/FINGERPRINT/2000-01-01T00:00:00"));
        const QList<TerminalPunch> undated = decodeAttendanceBuffer("7|PIN|not a time");
        QCOMPARE(undated.size(), 1);
        QVERIFY(undated.first().timestamp.isValid());
    }

    // Random buffers of every length class the decoder distinguishes: it must neither crash
    // nor read past them (the sanitizer builds catch the latter).
    void randomBuffersNeverCrash() {
        // The fixed seed makes a failing round repeatable.
        QRandomGenerator random(20260314);
        for (int round = 0; round < 4000; ++round) {
            QByteArray data(int(random.bounded(0, 500)), '\0');
            for (char &c : data)
                c = char(random.bounded(256));
            // Pure noise would rarely carry a matching size header or a bar in the middle, so some
            // rounds plant them to reach those branches.
            if (round % 5 == 0 && data.size() >= 4)
                qToLittleEndian<qint32>(qint32(data.size() - 4), data.data());
            if (round % 7 == 0) data.insert(data.size() / 2, '|');
            const QList<TerminalPunch> punches = decodeAttendanceBuffer(data);
            QVERIFY(punches.size() <= data.size());
            parseTerminalPacket(data);
        }
    }
};

QTEST_GUILESS_MAIN(TestTerminalProtocol)
#include "tst_terminal_protocol.moc"
