// The QR and Code 128 encoders: the version boundaries and symbol values they fix, and every
// symbol read back by a real decoder.

#include "documents/codes/Code128.h"
#include "documents/codes/QrCode.h"

#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace quellora;
using namespace Qt::StringLiterals;

namespace {

// What zbarimg reads from an image, without its symbology prefix; empty when it reads nothing.
QByteArray decoded(const QImage &image, const QString &folder, int index) {
    const QString path = u"%1/code%2.png"_s.arg(folder).arg(index);
    if (!image.save(path)) return {};
    QProcess zbar;
    // Binary output: the bytes as encoded, without the decoder guessing a character set.
    zbar.start(u"zbarimg"_s, {u"--quiet"_s, u"--raw"_s, u"-Sbinary"_s, path});
    if (!zbar.waitForFinished(20000)) return {};
    QByteArray out = zbar.readAllStandardOutput();
    if (out.endsWith('\n')) out.chop(1);
    return out;
}

QString randomText(QRandomGenerator &rng, int bytes, bool ascii) {
    static const QString wide = u"éñ€ü"_s; // two and three bytes in UTF-8
    QString text;
    while (text.toUtf8().size() < bytes) {
        if (!ascii && rng.bounded(6) == 0 && text.toUtf8().size() + 3 <= bytes)
            text += wide.at(int(rng.bounded(int(wide.size()))));
        else
            text += QChar(char16_t(32 + rng.bounded(95)));
    }
    return text;
}

QImage codeImage(const QString &text, int width, int height) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    paintCode128(&painter, QRectF(0, 0, width, height), text);
    return image;
}

} // namespace

class CodesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QVERIFY2(!QStandardPaths::findExecutable(u"zbarimg"_s).isEmpty(), "zbarimg is missing");
    }

    // Either side of every version's capacity, counted in UTF-8 bytes.
    void qrVersionBoundaries_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("side");
        const QList<int> capacities = {14, 26, 42, 62, 84, 106, 122, 152, 180, 213, 251, 287};
        for (int v = 1; v <= 12; ++v) {
            const int capacity = capacities.at(v - 1);
            QTest::addRow("v%d full, %d bytes", v, capacity) << QString(capacity, u'a') << 4 * v + 17;
            if (v < 12)
                QTest::addRow("v%d over, %d bytes", v, capacity + 1)
                    << QString(capacity + 1, u'a') << 4 * v + 21;
        }
        QTest::newRow("empty is QUELLORA") << QString() << 21;
        QTest::newRow("ten two-byte letters") << QString(10, u'é') << 25;
        QTest::newRow("past the largest") << QString(300, u'a') << 65;
    }
    void qrVersionBoundaries() {
        QFETCH(QString, text);
        QFETCH(int, side);
        const QList<QList<bool>> matrix = encodeQrCode(text);
        QCOMPARE(matrix.size(), side);
        for (const QList<bool> &row : matrix)
            QCOMPARE(row.size(), side);
        QCOMPARE(encodeQrCode(text), matrix);
    }

    void qrCutAndEmptyForms() {
        QCOMPARE(encodeQrCode(QString(300, u'x')), encodeQrCode(QString(287, u'x')));
        QCOMPARE(encodeQrCode(QString()), encodeQrCode(u"QUELLORA"_s));
        QVERIFY(encodeQrCode(u"a"_s) != encodeQrCode(u"b"_s));
    }

    // A hundred payloads from empty to the largest, every version among them, read back whole.
    void qrRoundTripThroughADecoder() {
        QTemporaryDir dir;
        QRandomGenerator rng(20261212);
        QSet<int> sides;
        for (int i = 0; i < 100; ++i) {
            const int bytes = i == 0 ? 0 : (i == 99 ? 287 : int(rng.bounded(288)));
            const QString text = randomText(rng, bytes, i % 3 == 0);
            const QList<QList<bool>> matrix = encodeQrCode(text);
            sides.insert(int(matrix.size()));
            const QByteArray expected = text.isEmpty() ? QByteArrayLiteral("QUELLORA") : text.toUtf8();
            QCOMPARE(decoded(renderQrImage(text, 6 * int(matrix.size() + 8), 4), dir.path(), i), expected);
        }
        for (int v = 1; v <= 12; ++v) {
            if (sides.contains(4 * v + 17)) continue;
            const QString text(
                v == 1 ? 10 : QList<int>{0, 14, 26, 42, 62, 84, 106, 122, 152, 180, 213, 251}.at(v - 1) + 1,
                u'v');
            QCOMPARE(decoded(renderQrImage(text, 6 * (4 * v + 25), 4), dir.path(), 100 + v), text.toUtf8());
        }
        // A cut payload reads back as its first 287 bytes.
        const QString long_ = randomText(rng, 400, true);
        QCOMPARE(decoded(renderQrImage(long_, 560, 4), dir.path(), 200), long_.toUtf8().left(287));
    }

    // Whatever UTF-16 arrives, a symbol comes out.
    void qrSurvivesAnyText() {
        const QList<QString> texts = {QString(QChar(0xD800)), QString(QChar(0xDFFF)) + u"x"_s,
                                      u"\t\r\n\x01\x7f"_s, QString(100000, QChar(0x20AC)),
                                      QString(1, QChar(0))};
        for (const QString &text : texts) {
            const QList<QList<bool>> matrix = encodeQrCode(text);
            QVERIFY(!matrix.isEmpty());
            QVERIFY(!matrix.first().isEmpty());
        }
    }

    // The symbol is centred in the rectangle; a quiet zone below one is one module.
    void qrPaintingPlacesTheSquare() {
        QImage image(200, 100, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QPainter painter(&image);
        paintQrCode(&painter, QRectF(0, 0, 200, 100), u"hello"_s, 0);
        painter.end();
        // 21 modules and a one-module quiet zone on each side: 23 across, 100/23 units each.
        QCOMPARE(image.pixelColor(49, 50), QColor(Qt::red));
        QCOMPARE(image.pixelColor(150, 50), QColor(Qt::red));
        QCOMPARE(image.pixelColor(51, 1), QColor(Qt::white));
        QCOMPARE(image.pixelColor(56, 6), QColor(QStringLiteral("#0f172a"))); // finder corner
        paintQrCode(nullptr, QRectF(0, 0, 10, 10), u"x"_s, 1);
    }

    void code128Values_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QList<int>>("values");
        QTest::newRow("ABC") << u"ABC"_s << QList<int>{104, 33, 34, 35, 1, 106};
        const QList<int> quellora = encodeCode128B(u"QUELLORA"_s);
        QTest::newRow("empty") << QString() << quellora;
        QTest::newRow("only characters set B lacks") << u"éé\n\t"_s << quellora;
        QTest::newRow("accented letter dropped") << u"Zoë 12"_s << encodeCode128B(u"Zo 12"_s);
        QTest::newRow("euro becomes a question mark") << u"€"_s << QList<int>{104, 31, (104 + 31) % 103, 106};
        QTest::newRow("tab dropped") << u"a\tb"_s << encodeCode128B(u"ab"_s);
        QTest::newRow("lone surrogate is a question mark")
            << QString(QChar(0xD800)) << QList<int>{104, 31, (104 + 31) % 103, 106};
        QTest::newRow("space and tilde") << u" ~"_s << QList<int>{104, 0, 94, (104 + 0 + 2 * 94) % 103, 106};
    }
    void code128Values() {
        QFETCH(QString, text);
        QFETCH(QList<int>, values);
        QCOMPARE(encodeCode128B(text), values);
    }

    // ABC is 88 modules with its quiet zones: in 176 units each module is 2, the first bar at 20.
    void code128PaintingWidths() {
        const QImage image = codeImage(u"ABC"_s, 176, 10);
        QCOMPARE(image.pixelColor(19, 5), QColor(Qt::white));
        QCOMPARE(image.pixelColor(20, 5), QColor(QStringLiteral("#0f172a")));
        QCOMPARE(image.pixelColor(23, 5),
                 QColor(QStringLiteral("#0f172a"))); // Start B opens with a 2-module bar
        QCOMPARE(image.pixelColor(24, 5), QColor(Qt::white));
        QCOMPARE(image.pixelColor(176 - 20, 5), QColor(Qt::white)); // right quiet zone
        paintCode128(nullptr, QRectF(0, 0, 10, 10), u"x"_s);
    }

    void code128RoundTripThroughADecoder() {
        QTemporaryDir dir;
        QRandomGenerator rng(128);
        for (int i = 0; i < 25; ++i) {
            const QString text = randomText(rng, 1 + int(rng.bounded(30)), true);
            const int modules = 11 * (int(text.size()) + 2) + 13 + 20;
            QCOMPARE(decoded(codeImage(text, 3 * modules, 60), dir.path(), i), text.toLatin1());
        }
    }
};

QTEST_MAIN(CodesTest)
#include "tst_codes.moc"
