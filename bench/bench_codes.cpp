// QR and Code 128 codes at their largest: encoding and painting one code, against painting the
// same rectangles with a bare QPainter, interleaved in one run. A 1,000-page batch draws a code
// on every page, so one code must cost well under a millisecond.

#include "documents/codes/Code128.h"
#include "documents/codes/QrCode.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTextStream>

#include <algorithm>
#include <vector>

using namespace quellora;

namespace {

double medianOf(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

double minOf(const std::vector<double> &samples) {
    return *std::min_element(samples.begin(), samples.end());
}

} // namespace

int main(int argc, char *argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QString largest(287, u'Q'); // version 12, 65 × 65 modules
    const QString receipt = QStringLiteral("RCT-2026-0001");
    constexpr int kRounds = 15;
    constexpr int kPerRound = 200;

    // Documents are 1200 dpi PDFs: the codes are painted where they will be, on a PDF page.
    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    QPdfWriter writer(&pdf);
    writer.setResolution(1200);
    const QList<QList<bool>> matrix = encodeQrCode(largest);
    QPainter painter(&writer);
    std::vector<double> encode, paint, anchor, barcode;
    for (int round = 0; round < kRounds; ++round) {
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kPerRound; ++i)
            encodeQrCode(largest);
        encode.push_back(double(timer.nsecsElapsed()) / 1e6 / kPerRound);

        timer.restart();
        for (int i = 0; i < kPerRound; ++i)
            paintQrCode(&painter, QRectF(100, 100, 3000, 3000), largest, 1);
        paint.push_back(double(timer.nsecsElapsed()) / 1e6 / kPerRound);

        // The anchor: the same dark modules as bare rectangles, no encoding.
        timer.restart();
        for (int i = 0; i < kPerRound; ++i) {
            painter.save();
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            const qreal m = 3000.0 / 67;
            for (int r = 0; r < matrix.size(); ++r)
                for (int c = 0; c < matrix[r].size(); ++c)
                    if (matrix[r][c]) painter.drawRect(QRectF(100 + (c + 1) * m, 100 + (r + 1) * m, m, m));
            painter.restore();
        }
        anchor.push_back(double(timer.nsecsElapsed()) / 1e6 / kPerRound);

        timer.restart();
        for (int i = 0; i < kPerRound; ++i)
            paintCode128(&painter, QRectF(100, 4000, 5000, 600), receipt);
        barcode.push_back(double(timer.nsecsElapsed()) / 1e6 / kPerRound);
    }

    painter.end();
    QTextStream out(stdout);
    out << "QR version 12 and Code 128 on a 1200 dpi PDF page, per code (" << kRounds << " samples of "
        << kPerRound << ")\n";
    out << QStringLiteral("  QR encode            min %1 ms  median %2 ms\n")
               .arg(minOf(encode), 0, 'f', 4)
               .arg(medianOf(encode), 0, 'f', 4);
    out << QStringLiteral("  QR encode + paint    min %1 ms  median %2 ms\n")
               .arg(minOf(paint), 0, 'f', 4)
               .arg(medianOf(paint), 0, 'f', 4);
    out << QStringLiteral("  bare PDF rectangles  min %1 ms  median %2 ms  ratio %3\n")
               .arg(minOf(anchor), 0, 'f', 4)
               .arg(medianOf(anchor), 0, 'f', 4)
               .arg(medianOf(paint) / medianOf(anchor), 0, 'f', 2);
    out << QStringLiteral("  Code 128 paint       min %1 ms  median %2 ms\n")
               .arg(minOf(barcode), 0, 'f', 4)
               .arg(medianOf(barcode), 0, 'f', 4);
    const bool met = medianOf(paint) < 1.0;
    out << "  goal: a QR code (encode and paint) well under 1 ms: " << (met ? "met" : "MISSED") << '\n';
    return 0;
}
