// The painting kit every document is drawn with: the fit rule, the seal's geometry, the page
// space, the payload rule, and the school's mark with the profile cache behind it.

#include "core/database/DatabaseManager.h"
#include "core/database/TransactionGuard.h"
#include "core/util/Clock.h"
#include "documents/kit/DocumentKit.h"
#include "documents/kit/SchoolProfile.h"
#include "support/TestDatabase.h"
#include "support/TestFiles.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int kLeft = Qt::AlignLeft | Qt::AlignVCenter;

QImage blankPage(int width = 600, int height = 400) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

qreal advanceAt(const QPaintDevice *device, const QString &text, int pixelSize) {
    return QFontMetricsF(documentFont(pixelSize, false, false), const_cast<QPaintDevice *>(device))
        .horizontalAdvance(text);
}

// Rows of the image holding a pixel darker than mid-grey inside the columns [left, right).
QList<int> inkedRows(const QImage &image, int left, int right) {
    QList<int> rows;
    for (int y = 0; y < image.height(); ++y)
        for (int x = std::max(left, 0); x < std::min(right, image.width()); ++x)
            if (qGray(image.pixel(x, y)) < 128) {
                rows << y;
                break;
            }
    return rows;
}

// The crest's disc between its emblem and its ring: where the primary colour shows.
QColor crestDiscColour(const QImage &image, const QRectF &box) {
    const qreal d = 0.48 * std::min(box.width(), box.height());
    return image.pixelColor(int(box.center().x() - 0.7 * d), int(box.center().y()));
}

QImage brandingOn(const QRectF &box, int width = 200, int height = 200) {
    QImage image = blankPage(width, height);
    QPainter painter(&image);
    drawBrandingHeader(&painter, box);
    painter.end();
    return image;
}

QImage solidImage(int width, int height, const QColor &colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

} // namespace

class DocumentKitTest : public QObject {
    Q_OBJECT

    ScratchDatabase *m_school = nullptr;
    QTemporaryDir m_files;

private slots:
    void initTestCase() {
        setApplicationIdentity();
        QVERIFY(m_files.isValid());
    }

    void init() {
        m_school = new ScratchDatabase;
        QVERIFY(m_school->ok());
    }

    void cleanup() {
        delete m_school;
        m_school = nullptr;
        Clock::unpin();
    }

    // expect: "none" (nothing drawn), "largest", "smallest", or "between" (the first size
    // that fits, one larger does not).
    void fitRule_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRectF>("box");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("largest");
        QTest::addColumn<int>("smallest");
        QTest::addColumn<QString>("expect");
        QTest::addColumn<bool>("wrapAdded");
        const QString sentence = u"Received From / Learner: Wanjiku Achieng Otieno Mwangi"_s;
        QTest::newRow("empty text") << QString() << QRectF(0, 0, 300, 30) << kLeft << 16 << 8 << "none"
                                    << false;
        QTest::newRow("width 1") << u"A"_s << QRectF(0, 0, 1, 30) << kLeft << 16 << 8 << "none" << false;
        QTest::newRow("height 1") << u"A"_s << QRectF(0, 0, 300, 1) << kLeft << 16 << 8 << "none" << false;
        QTest::newRow("fits at the largest")
            << u"Term 1"_s << QRectF(0, 0, 300, 30) << kLeft << 16 << 8 << "largest" << false;
        QTest::newRow("shrinks to fit")
            << sentence << QRectF(0, 0, 330, 30) << kLeft << 24 << 6 << "between" << false;
        QTest::newRow("too long even at the smallest wraps")
            << sentence + sentence << QRectF(0, 0, 200, 60) << kLeft << 12 << 8 << "smallest" << true;
        QTest::newRow("smallest above largest, fits")
            << u"Term 1"_s << QRectF(0, 0, 300, 30) << kLeft << 10 << 14 << "largest" << false;
        QTest::newRow("smallest above largest, too long wraps")
            << sentence << QRectF(0, 0, 100, 60) << kLeft << 10 << 14 << "largest" << true;
        QTest::newRow("wrapping box takes two lines at the largest")
            << u"Two short lines of text"_s << QRectF(0, 0, 120, 60)
            << int(Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap) << 14 << 8 << "largest" << false;
        QTest::newRow("wrapping box shrinks")
            << sentence + sentence << QRectF(0, 0, 220, 60) << int(Qt::AlignLeft | Qt::TextWordWrap) << 24
            << 6 << "between" << false;
        QTest::newRow("wrapping box too small keeps the smallest")
            << sentence + sentence << QRectF(0, 0, 60, 20) << int(Qt::AlignLeft | Qt::TextWordWrap) << 12 << 9
            << "smallest" << false;
    }
    void fitRule() {
        QFETCH(QString, text);
        QFETCH(QRectF, box);
        QFETCH(int, flags);
        QFETCH(int, largest);
        QFETCH(int, smallest);
        QFETCH(QString, expect);
        QFETCH(bool, wrapAdded);
        const QImage device = blankPage();
        const FittedText fitted =
            fitText(&device, DocumentFamily::Sans, box, flags, text, largest, smallest, false, false);
        QCOMPARE(fitted.drawn, expect != QLatin1String("none"));
        if (!fitted.drawn) return;
        QCOMPARE(fitted.flags, wrapAdded ? flags | Qt::TextWordWrap : flags);
        if (expect == QLatin1String("largest")) QCOMPARE(fitted.pixelSize, largest);
        if (expect == QLatin1String("smallest")) QCOMPARE(fitted.pixelSize, smallest);
        if (expect == QLatin1String("between")) {
            QVERIFY(fitted.pixelSize < largest && fitted.pixelSize > smallest);
            const bool wraps = flags & Qt::TextWordWrap;
            const auto fitsAt = [&](int size) {
                const QFontMetricsF metrics(documentFont(size, false, false), const_cast<QImage *>(&device));
                if (!wraps) return metrics.horizontalAdvance(text) <= box.width() - 3;
                const QRectF bounds =
                    metrics.boundingRect(QRectF(0, 0, box.width() - 2, 3 * box.height()), flags, text);
                return bounds.width() <= box.width() + 1 && bounds.height() <= box.height() + 2;
            };
            QVERIFY(fitsAt(fitted.pixelSize));
            QVERIFY(!fitsAt(fitted.pixelSize + 1));
        }
    }

    // An over-long label breaks into lines inside its box: nothing to the right of it, a second
    // line below the first, nothing below the box; the chosen font stays set, the pen untouched.
    void overlongLabelStaysInItsBox() {
        QImage image = blankPage();
        QPainter painter(&image);
        const QPen pen(Qt::black);
        painter.setPen(pen);
        const QRectF box(20, 20, 200, 40);
        const QString text = u"Payment Channel: M-Pesa Paybill 4001234 (Ref: QWE1234567 RTY8901234)"_s;
        drawFittedText(&painter, box, kLeft, text, 12, 10, false, false);
        QCOMPARE(painter.font().pixelSize(), 10);
        QCOMPARE(painter.pen(), pen);
        painter.end();
        QVERIFY(advanceAt(&image, text, 10) > box.width());
        QVERIFY(inkedRows(image, int(box.right()) + 1, image.width()).isEmpty());
        const QList<int> rows = inkedRows(image, 0, int(box.right()) + 1);
        QVERIFY(!rows.isEmpty());
        QVERIFY(rows.first() >= box.top() && rows.last() <= box.bottom());
        QVERIFY2(rows.last() - rows.first() > 16, "the text should take two lines");
    }

    void sealAngles_data() {
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("top");
        QTest::addColumn<qreal>("step");
        QTest::addColumn<qreal>("first");
        QTest::newRow("40 on top") << 40 << true << 3.85 << -75.075;
        QTest::newRow("10 on top") << 10 << true << 7.2 << -32.4;
        QTest::newRow("1 on top") << 1 << true << 7.2 << 0.0;
        QTest::newRow("date of 11 at the bottom") << 11 << false << 7.5 << 37.5;
        QTest::newRow("30 at the bottom") << 30 << false << 136.0 / 30 << 136.0 / 30 * 29 / 2;
    }
    void sealAngles() {
        QFETCH(int, count);
        QFETCH(bool, top);
        QFETCH(qreal, step);
        QFETCH(qreal, first);
        const QList<qreal> angles = sealCharacterAngles(count, top);
        QCOMPARE(angles.size(), count);
        QVERIFY(qAbs(angles.first() - first) < 1e-9);
        // Symmetric about straight up (top) or down (bottom), read left to right.
        QVERIFY(qAbs(angles.first() + angles.last()) < 1e-9);
        for (int i = 1; i < count; ++i)
            QVERIFY(qAbs(qAbs(angles[i] - angles[i - 1]) - step) < 1e-9);
        if (count > 1) QCOMPARE(angles[1] > angles[0], top);
        QVERIFY(sealCharacterAngles(0, top).isEmpty());
    }

    void sealCentreFont() {
        const qreal r = 0.46 * 140;
        QCOMPARE(sealCentreFontPixelSize(r, u"0123456789"_s), int(0.185 * r));
        QCOMPARE(sealCentreFontPixelSize(r, u"0123456789A"_s), int(0.145 * r));
        QCOMPARE(sealCentreFontPixelSize(10, u"PAID"_s), 8);    // clamped up
        QCOMPARE(sealCentreFontPixelSize(1000, u"PAID"_s), 20); // clamped down
        QCOMPARE(sealCentreFontPixelSize(1000, u"APPROVED BY"_s), 16);
    }

    // The seal draws round its centre and leaves the painter as it found it.
    void sealPaintsAndRestores() {
        Clock::pin(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
        QImage image = blankPage(300, 300);
        QPainter painter(&image);
        painter.setPen(QPen(Qt::red, 3));
        painter.setBrush(Qt::blue);
        const QFont font = painter.font();
        const QTransform transform = painter.transform();
        drawSealStamp(&painter, QRectF(0, 0, 300, 300), u"Greenfield Academy"_s, u"Paid / Posted"_s,
                      QColor::fromString("#059669"));
        QCOMPARE(painter.pen(), QPen(Qt::red, 3));
        QCOMPARE(painter.brush(), QBrush(Qt::blue));
        QCOMPARE(painter.font(), font);
        QCOMPARE(painter.transform(), transform);
        painter.end();
        // The outer ring crosses the top centre; the corners stay paper.
        const QList<int> rows = inkedRows(image, 148, 152);
        QVERIFY(!rows.isEmpty());
        QVERIFY(rows.first() >= 8 && rows.first() <= 14);
        QCOMPARE(image.pixelColor(2, 2), QColor(Qt::white));
        drawSealStamp(nullptr, QRectF(0, 0, 10, 10), u"x"_s, u"y"_s, Qt::black);
    }

    // Each document's seal and centre word: the word is set whole in the band across the inner
    // ring, shrunk or broken at its blank, never cut off at the band's ends.
    void sealCentreWordIsWhole_data() {
        QTest::addColumn<qreal>("size");
        QTest::addColumn<QString>("word");
        QTest::newRow("payment voucher") << 118.0 << "BURSAR VOUCHER";
        QTest::newRow("fee receipt") << 140.0 << "PAID / POSTED";
        QTest::newRow("examination permit") << 100.0 << "EXAM OFFICE";
        QTest::newRow("leaving certificate") << 130.0 << "OFFICIAL SEAL";
        QTest::newRow("payslip") << 132.0 << "PAYROLL";
    }
    void sealCentreWordIsWhole() {
        QFETCH(qreal, size);
        QFETCH(QString, word);
        Clock::pin(QDateTime(QDate(2026, 3, 1), QTime(10, 0)));
        // About 500 dpi for a seal in page units, as a sharp print shows it.
        constexpr qreal scale = 4;
        const auto seal = [size](const QString &centre) {
            QImage image = blankPage(int(size * scale), int(size * scale));
            QPainter painter(&image);
            painter.scale(scale, scale);
            drawSealStamp(&painter, QRectF(0, 0, size, size), u"Greenfield Academy"_s, centre,
                          QColor::fromString("#0284c7"));
            return image;
        };
        const QImage withWord = seal(word);
        const QImage without = seal(QString());
        QRect ink;
        for (int y = 0; y < withWord.height(); ++y)
            for (int x = 0; x < withWord.width(); ++x)
                if (withWord.pixel(x, y) != without.pixel(x, y)) ink |= QRect(x, y, 1, 1);
        QVERIFY(!ink.isEmpty());
        const qreal r = 0.46 * size;
        const QRectF band(scale * (size / 2 - 0.49 * r), scale * (size / 2 - 0.18 * r), scale * 0.98 * r,
                          scale * 0.36 * r);
        // Text cut at the band's ends has ink up to them; whole text keeps clear.
        const QRectF clear = band.adjusted(scale / 2, scale / 2, -scale / 2, -scale / 2);
        QVERIFY2(clear.contains(QRectF(ink)),
                 qPrintable(u"ink %1,%2 %3x%4 reaches the band %5,%6 %7x%8"_s.arg(ink.x())
                                .arg(ink.y())
                                .arg(ink.width())
                                .arg(ink.height())
                                .arg(band.x())
                                .arg(band.y())
                                .arg(band.width())
                                .arg(band.height())));
    }

    void pageSpaceMapsCorners_data() {
        QTest::addColumn<bool>("portrait");
        QTest::addColumn<QRectF>("target");
        QTest::addColumn<QPointF>("farCorner");
        QTest::newRow("landscape A4 at 1200 dpi")
            << false << QRectF(0, 0, 14031, 9921) << QPointF(1414, 1000);
        QTest::newRow("portrait A4 at 1200 dpi") << true << QRectF(0, 0, 9921, 14031) << QPointF(1000, 1414);
        QTest::newRow("landscape canvas page off the corner")
            << false << QRectF(32, 40, 707, 500) << QPointF(1414, 1000);
    }
    void pageSpaceMapsCorners() {
        QFETCH(bool, portrait);
        QFETCH(QRectF, target);
        QFETCH(QPointF, farCorner);
        QImage image = blankPage(10, 10);
        QPainter painter(&image);
        {
            PageSpace space(&painter, target,
                            portrait ? PageOrientation::Portrait : PageOrientation::Landscape);
            const QTransform t = painter.transform();
            QVERIFY(qAbs(t.map(QPointF(0, 0)).x() - target.left()) < 1e-6);
            QVERIFY(qAbs(t.map(QPointF(0, 0)).y() - target.top()) < 1e-6);
            const QPointF mapped = t.map(farCorner);
            QVERIFY(qAbs(mapped.x() - target.right()) < 1e-6);
            QVERIFY(qAbs(mapped.y() - target.bottom()) < 1e-6);
            QVERIFY(painter.renderHints().testFlags(QPainter::Antialiasing | QPainter::TextAntialiasing |
                                                    QPainter::SmoothPixmapTransform));
        }
        QVERIFY(painter.transform().isIdentity());
    }

    void payloadRule() {
        QCOMPARE(verificationPayload("RECEIPT"_L1, {u"RCT-2026-0001"_s, u"ADM|7"_s, u"1500.00"_s}),
                 u"QUELLORA|RECEIPT|RCT-2026-0001|ADM|7|1500.00"_s);
        QCOMPARE(verificationPayload("ID"_L1, {QString(), u""_s}), u"QUELLORA|ID||"_s);
        QCOMPARE(verificationPayload("EXAM"_L1, {}), u"QUELLORA|EXAM"_s);
        QCOMPARE(verificationReference(u"QUELLORA|REPORT|ADM-2026-0007|Term 1|2026"_s),
                 u"804C6C10B6938C7F"_s);
        QCOMPARE(verificationReference(u"QUELLORA|CERT|Wanjiků"_s), u"18820BDC77BD3011"_s);
    }

    // Whatever the setting names, anything but a readable image of sane size draws the crest,
    // at once: a pipe is not waited on, a huge file not read.
    void logoFallsBackToTheCrest_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("no setting") << "unset";
        QTest::newRow("missing file") << "missing";
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a 200 MB file") << "huge";
        QTest::newRow("a corrupt PNG") << "corrupt";
        QTest::newRow("a text file") << "text";
    }
    void logoFallsBackToTheCrest() {
        QFETCH(QString, kind);
        const QString path = m_files.filePath(u"logo-"_s + kind);
        if (kind == QLatin1String("fifo")) QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        if (kind == QLatin1String("folder")) QVERIFY(QDir().mkpath(path));
        if (kind == QLatin1String("huge")) {
            QFile huge(path);
            QVERIFY(huge.open(QIODevice::WriteOnly));
            QVERIFY(huge.write(QByteArray("\x89PNG\r\n\x1a\n", 8)) == 8);
            QVERIFY(huge.resize(200LL * 1024 * 1024)); // sparse: quick to make, all of it there to read
        }
        if (kind == QLatin1String("corrupt")) {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            QVERIFY(solidImage(64, 64, Qt::red).save(&buffer, "PNG"));
            png.truncate(png.size() / 2);
            png.append(QByteArray(200, '\x5a'));
            QVERIFY(writeFileBytes(path, png));
        }
        if (kind == QLatin1String("text")) QVERIFY(writeFileBytes(path, "school logo goes here\n"));
        if (kind != QLatin1String("unset"))
            QVERIFY(DatabaseManager::instance()->setSetting(u"school_logo_path"_s, path));

        QElapsedTimer timer;
        timer.start();
        const QRectF box(4, 4, 92, 92);
        const QImage image = brandingOn(box, 100, 100);
        QVERIFY2(timer.elapsed() < 20000, "the mark must not wait on the file");
        QCOMPARE(crestDiscColour(image, box), QColor::fromString("#1e3a8a"));
        QVERIFY(schoolLogo(QSize(92, 92)).isNull());
    }

    // A wide logo in a square box takes the full width and sits in the middle vertically.
    void wideLogoIsCentred() {
        const QString path = m_files.filePath(u"wide.png"_s);
        QVERIFY(solidImage(400, 200, Qt::red).save(path));
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_logo_path"_s, path));
        const QRectF box(10, 10, 92, 92);
        const QImage image = brandingOn(box, 120, 120);
        QCOMPARE(schoolLogo(QSize(92, 92)).size(), QSize(92, 46));
        QCOMPARE(image.pixelColor(12, 56), QColor(Qt::red));   // left edge, middle
        QCOMPARE(image.pixelColor(100, 56), QColor(Qt::red));  // right edge, middle
        QCOMPARE(image.pixelColor(56, 20), QColor(Qt::white)); // above the image
        QCOMPARE(image.pixelColor(56, 96), QColor(Qt::white)); // below it
    }

    // A logo photographed at full size is decoded straight down to the side documents keep,
    // its aspect kept: the whole image would be hundreds of megabytes and most of a paper's time.
    void largeLogoIsDecodedSmall() {
        const QString path = m_files.filePath(u"large.png"_s);
        QVERIFY(
            solidImage(2 * kSchoolLogoWorkingSide + 200, kSchoolLogoWorkingSide + 100, Qt::red).save(path));
        QCOMPARE(decodeSchoolLogoFile(path, kSchoolLogoWorkingSide).size(),
                 QSize(kSchoolLogoWorkingSide, kSchoolLogoWorkingSide / 2));
        QCOMPARE(decodeSchoolLogoFile(path, 0).width(), 2 * kSchoolLogoWorkingSide + 200);
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_logo_path"_s, path));
        const QImage logo = schoolLogo(QSize(92, 92));
        QCOMPARE(logo.size(), QSize(92, 46));
        QCOMPARE(logo.pixelColor(46, 23), QColor(Qt::red));
    }

    void crestColours_data() {
        QTest::addColumn<QString>("primary");
        QTest::addColumn<QString>("drawn");
        QTest::newRow("a colour name") << "red"
                                       << "#ff0000";
        QTest::newRow("hex") << "#006400"
                             << "#006400";
        QTest::newRow("not a colour") << "school blue"
                                      << "#1e3a8a";
        QTest::newRow("empty") << ""
                               << "#1e3a8a";
    }
    void crestColours() {
        QFETCH(QString, primary);
        QFETCH(QString, drawn);
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_primary_color"_s, primary));
        const QRectF box(4, 4, 92, 92);
        QCOMPARE(crestDiscColour(brandingOn(box, 100, 100), box), QColor::fromString(drawn));
    }

    // The profile is read once and the logo decoded once, however often a page is painted;
    // a written setting or a replaced logo file shows on the next paint.
    void profileAndLogoAreCached() {
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->setSetting(u"school_name"_s, u"Greenfield Academy"_s));
        QCOMPARE(documentSetting(u"school_name"_s, u"Registered School"_s).value(), u"Greenfield Academy"_s);
        QCOMPARE(documentSetting(u"school_motto"_s, u"none"_s).value(), u"none"_s);
        // Changed behind the settings writer's back: the cached value stands.
        QVERIFY(exec(m_school->db(),
                     u"UPDATE school_settings SET value = 'Changed' WHERE key = 'school_name'"_s));
        QCOMPARE(documentSetting(u"school_name"_s).value(), u"Greenfield Academy"_s);
        // Any write through the settings drops the cache.
        QVERIFY(dbm->setSetting(u"school_motto"_s, QString(u""_s)));
        QCOMPARE(documentSetting(u"school_name"_s).value(), u"Changed"_s);
        QCOMPARE(documentSetting(u"school_motto"_s, u"none"_s).value(), u""_s);

        const QString path = m_files.filePath(u"cached.png"_s);
        QVERIFY(solidImage(50, 50, Qt::red).save(path));
        QVERIFY(dbm->setSetting(u"school_logo_path"_s, path));
        const int before = schoolLogoDecodeCount();
        for (int i = 0; i < 20; ++i)
            brandingOn(QRectF(0, 0, 72, 72));
        QCOMPARE(schoolLogoDecodeCount(), before + 1);
        QVERIFY(solidImage(60, 50, Qt::green).save(path)); // replaced under the same name
        const QImage repainted = brandingOn(QRectF(0, 0, 72, 72));
        QCOMPARE(schoolLogoDecodeCount(), before + 2);
        QCOMPARE(repainted.pixelColor(36, 36), QColor(Qt::green));

        // Batches paint on worker threads: they share the one decoded logo and the profile.
        QVERIFY(solidImage(50, 50, Qt::blue).save(path));
        const int beforeThreads = schoolLogoDecodeCount();
        std::atomic<int> wrong{0};
        std::vector<std::thread> workers;
        for (int t = 0; t < 4; ++t)
            workers.emplace_back([&wrong] {
                for (int i = 0; i < 25; ++i) {
                    const QImage mark = brandingOn(QRectF(0, 0, 72, 72));
                    if (mark.pixelColor(36, 36) != QColor(Qt::blue) ||
                        documentSetting(u"school_name"_s).value() != u"Changed"_s)
                        ++wrong;
                }
            });
        for (std::thread &worker : workers)
            worker.join();
        QCOMPARE(wrong.load(), 0);
        QCOMPARE(schoolLogoDecodeCount(), beforeThreads + 1);

        // Another school file opened: its own profile, not the last one's.
        delete m_school;
        m_school = new ScratchDatabase;
        QVERIFY(m_school->ok());
        QCOMPARE(documentSetting(u"school_name"_s, u"Registered School"_s).value(), u"Registered School"_s);
        QVERIFY(schoolLogo(QSize(72, 72)).isNull());
    }

    // A setting written inside a change and read by a document before the change was rolled
    // back is not the school's: the next document reads the setting the file holds.
    void aRolledBackSettingIsNotKept_data() {
        QTest::addColumn<bool>("nested");
        QTest::newRow("a change of its own") << false;
        QTest::newRow("a change inside another") << true;
    }

    void aRolledBackSettingIsNotKept() {
        QFETCH(bool, nested);
        DatabaseManager *dbm = DatabaseManager::instance();
        QVERIFY(dbm->setSetting(u"school_name"_s, u"Greenfield Academy"_s));
        QCOMPARE(documentSetting(u"school_name"_s).value(), u"Greenfield Academy"_s);
        {
            std::optional<TransactionGuard> outer;
            if (nested) outer.emplace(dbm->database());
            TransactionGuard change(dbm->database());
            QVERIFY(change.isOpen());
            QVERIFY(dbm->setSetting(u"school_name"_s, u"Never Committed"_s));
            QCOMPARE(documentSetting(u"school_name"_s).value(), u"Never Committed"_s);
        }
        QCOMPARE(storedSetting(u"school_name"_s), u"Greenfield Academy"_s);
        QCOMPARE(documentSetting(u"school_name"_s).value(), u"Greenfield Academy"_s);
    }

    // A profile read that fails is a failure, never the default, and is not kept as an absent
    // setting: once the settings can be read again, documents carry the school's name.
    void aFailedReadIsNotKept() {
        const QSqlDatabase db = DatabaseManager::instance()->database();
        QVERIFY(DatabaseManager::instance()->setSetting(u"school_name"_s, u"Greenfield Academy"_s));
        QVERIFY(exec(db, u"ALTER TABLE school_settings RENAME TO away"_s));
        const Fetched<QString> unread = documentSetting(u"school_name"_s, u"Registered School"_s);
        QVERIFY(exec(db, u"ALTER TABLE away RENAME TO school_settings"_s));
        QVERIFY(!unread.ok());
        QCOMPARE(documentSetting(u"school_name"_s, u"Registered School"_s).value(), u"Greenfield Academy"_s);
    }
};

QTEST_MAIN(DocumentKitTest)
#include "tst_document_kit.moc"
