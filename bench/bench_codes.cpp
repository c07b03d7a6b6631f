// QR and Code 128 codes at their largest on a 1200 dpi PDF page: encoding and painting one code,
// against painting the same dark modules as bare rectangles, interleaved in one run. A batch of
// thousands of pages draws a code on every page, so a painted code may cost at most half as much
// again as its bare squares.

#include "bench/BenchSupport.h"
#include "documents/codes/Code128.h"
#include "documents/codes/QrCode.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

using namespace quellora;
using namespace quellora::bench;

int main(int argc, char *argv[]) {
    BenchGuiApplication app(argc, argv);
    const QString largest(287, u'Q'); // version 12, 65 × 65 modules
    const QString receipt = QStringLiteral("RCT-2026-0001");
    constexpr int kRounds = 15;
    constexpr int kPerSample = 200;

    QBuffer pdf;
    pdf.open(QIODevice::WriteOnly);
    QPdfWriter writer(&pdf);
    writer.setResolution(1200);
    QPainter painter(&writer);
    const QList<QList<bool>> matrix = encodeQrCode(largest);

    // The anchor: the same dark modules as bare rectangles, no encoding.
    const auto bareRectangles = [&] {
        for (int i = 0; i < kPerSample; ++i) {
            painter.save();
            painter.setPen(Qt::NoPen);
            painter.setBrush(Qt::black);
            const qreal m = 3000.0 / 67;
            for (int r = 0; r < matrix.size(); ++r)
                for (int c = 0; c < matrix[r].size(); ++c)
                    if (matrix[r][c]) painter.drawRect(QRectF(100 + (c + 1) * m, 100 + (r + 1) * m, m, m));
            painter.restore();
        }
    };
    const Paired encoded = perItem(interleave(kRounds, bareRectangles,
                                              [&] {
                                                  for (int i = 0; i < kPerSample; ++i)
                                                      encodeQrCode(largest);
                                              }),
                                   kPerSample);
    const Paired painted =
        perItem(interleave(kRounds, bareRectangles,
                           [&] {
                               for (int i = 0; i < kPerSample; ++i)
                                   paintQrCode(&painter, QRectF(100, 100, 3000, 3000), largest, 1);
                           }),
                kPerSample);
    const Paired barcode =
        perItem(interleave(kRounds, bareRectangles,
                           [&] {
                               for (int i = 0; i < kPerSample; ++i)
                                   paintCode128(&painter, QRectF(100, 4000, 5000, 600), receipt);
                           }),
                kPerSample);
    painter.end();

    Report report(QStringLiteral("codes"));
    report.compare(QStringLiteral("QR version 12, encode"), QStringLiteral("bare PDF rectangles"), encoded,
                   Goal::none());
    report.compare(QStringLiteral("QR version 12, encode and paint on a PDF page"),
                   QStringLiteral("bare PDF rectangles"), painted, Goal::ratioAtMost(1.5));
    report.compare(QStringLiteral("Code 128 receipt number, encode and paint"),
                   QStringLiteral("bare PDF rectangles"), barcode, Goal::none());
    return report.exitCode();
}
