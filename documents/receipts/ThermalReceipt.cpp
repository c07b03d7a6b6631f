/*
 * Builds the counter receipt in two forms from the same pair of records: a byte stream of ESC/POS
 * commands and text, and a drawn 80 mm PDF page. Both take the school's strings from one profile
 * reader and their QR text from one payload builder, whose flag picks the form. The stream is
 * order-dependent, because a command for alignment, size or weight holds until the next one
 * changes it, so each block sets what it needs and undoes it afterwards. The stream builder checks
 * that the school's settings can be read before it makes a single byte; the PDF writer reports its
 * outcome as a bare true or false.
 */
#include "documents/receipts/ThermalReceipt.h"

#include "core/curriculum/LocalizationManager.h"
#include "core/finance/PaymentChannel.h"
#include "core/util/Csv.h"
#include "documents/codes/QrCode.h"
#include "documents/kit/DocumentKit.h"
#include "documents/kit/PdfOutput.h"
#include "documents/kit/SchoolProfile.h"

#include <QLocale>
#include <QPainter>

#include <initializer_list>

namespace quellora {

namespace {

// The settings one receipt needs, gathered once so that both forms use the same keys and the same
// fallback.
struct ReceiptProfile {
    QString schoolName;
    QString motto;
    QString phone;
    QString address;
    QString currency;
};

// Only the school's name has a fallback text here; the other settings are asked for without one.
ReceiptProfile receiptProfile() {
    ReceiptProfile profile;
    profile.schoolName =
        paintedSetting(QStringLiteral("school_name"), QStringLiteral("Registered School Institution"));
    profile.motto = paintedSetting(QStringLiteral("school_motto"));
    profile.phone = paintedSetting(QStringLiteral("school_phone"));
    profile.address = paintedSetting(QStringLiteral("school_address"));
    profile.currency = LocalizationManager::instance()->currencyCode();
    return profile;
}

QString payloadFor(const FeeTransactionRecord &transaction, const StudentRecord &learner,
                   const QString &currency, bool pdfCopy) {
    // With receipt R1, learner A7, currency KES and an amount of 1500, the PDF copy gives
    // "QUELLORA|RECEIPT|R1|A7|KES-1500.00" and the roll "QUELLORA|R1|A7|KES-1500". Changing the
    // order or the separator changes what a scanner reads from either.
    QStringList fields{QStringLiteral("QUELLORA")};
    if (pdfCopy) fields << QStringLiteral("RECEIPT");
    fields << transaction.receipt_no << learner.admission_no
           << currency + QLatin1Char('-') + transaction.amount.toFixed(pdfCopy ? 2 : 0);
    return fields.join(QLatin1Char('|'));
}

// ---- the ESC/POS stream ----

class EscPosStream {
public:
    // Bytes go out unfiltered, so this is for commands, not record text. A byte computed at run
    // time needs a cast at the call, since a braced list refuses a narrowing conversion.
    void command(std::initializer_list<unsigned char> bytes) {
        for (const unsigned char byte : bytes)
            m_bytes.append(char(byte));
    }
    // Record text never carries its own control bytes to the printer: a name holding ESC or GS
    // would otherwise open the drawer, cut the paper or reset the printer mid-receipt.
    void line(const QString &text) {
        // The line feed is added after the filtering, so it stays the one control byte that ends
        // the line.
        m_bytes += withoutControlCharacters(text).toUtf8();
        m_bytes += '\n';
    }
    // 42 columns of hyphens.
    void rule() {
        m_bytes += QByteArray(42, '-');
        m_bytes += '\n';
    }
    // Model 2, 5-dot modules, the symbol stored then printed; the length counts UTF-8 bytes.
    void qrCode(const QString &payload) {
        // Cleaned and encoded before it is measured: the length sent to the printer has to match
        // the bytes that follow it.
        const QByteArray data = withoutControlCharacters(payload).toUtf8();
        // The length also covers the three bytes 0x31 0x50 0x30 sent ahead of the data. It goes
        // low byte first: 300 bytes of data make 303, sent as 0x2F 0x01. A wrong count would make
        // the printer take receipt text for symbol data, or print symbol data as text.
        const qsizetype stored = data.size() + 3;
        command({0x1D, 0x28, 0x6B, 0x04, 0x00, 0x31, 0x41, 0x32, 0x00});
        command({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x43, 0x05});
        command({0x1D, 0x28, 0x6B, static_cast<unsigned char>(stored & 0xFF),
                 static_cast<unsigned char>((stored >> 8) & 0xFF), 0x31, 0x50, 0x30});
        m_bytes += data;
        command({0x1D, 0x28, 0x6B, 0x03, 0x00, 0x31, 0x51, 0x30});
    }
    void centre() { command({0x1B, 0x61, 0x01}); }
    void bold(bool on) { command({0x1B, 0x45, static_cast<unsigned char>(on ? 0x01 : 0x00)}); }
    QByteArray bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// ---- the 80 mm PDF copy ----

constexpr qreal kCanvasWidth = 320;
// 320 by 720 has the 4:9 shape of the 80 by 180 mm page, about a quarter of a millimetre to the
// unit.
constexpr qreal kCanvasHeight = 720;

QString groupedMoney(const QString &currency, Money amount) {
    // English grouping whatever language the program is set to: the copy must read as the
    // printed roll does on every workstation.
    return currency + QLatin1Char(' ') +
           QLocale(QLocale::English, QLocale::UnitedStates).toString(amount.toDouble(), 'f', 2);
}

QPen receiptPen(qreal width, Qt::PenStyle style) {
    return QPen(documentColour(documentPalette::ink), width, style, Qt::SquareCap, Qt::BevelJoin);
}

// Sets the font on each call but leaves the pen alone, so the caller chooses the colour first.
void text(QPainter &p, const QRectF &box, int flags, const QString &content, int pixelSize, bool bold) {
    p.setFont(documentFont(pixelSize, bold, false));
    p.drawText(box, flags, content);
}

void paint80mmReceipt(QPainter &p, const QRectF &page, const FeeTransactionRecord &transaction,
                      const StudentRecord &learner) {
    p.save();
    p.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    // Width and height scale separately, so the canvas fills whatever page area is left inside the
    // margins.
    p.scale(page.width() / kCanvasWidth, page.height() / kCanvasHeight);
    const ReceiptProfile profile = receiptProfile();
    const QColor ink = documentColour(documentPalette::ink);
    const QColor secondary = documentColour(documentPalette::contact);
    constexpr int kCentred = documentAlign::centred;
    constexpr int kLeft = documentAlign::left;
    constexpr int kRight = documentAlign::right;

    p.setPen(ink);
    text(p, QRectF(8, 12, 304, 24), kCentred, profile.schoolName.toUpper(), 16, true);
    text(p, QRectF(8, 36, 304, 16), kCentred, profile.address, 10, false);
    text(p, QRectF(8, 52, 304, 16), kCentred, QStringLiteral("Tel: ") + profile.phone, 10, false);
    p.setPen(receiptPen(1.2, Qt::DashLine));
    p.drawLine(QPointF(10, 74), QPointF(310, 74));
    p.setPen(ink);
    text(p, QRectF(8, 80, 304, 20), kCentred, QStringLiteral("OFFICIAL POS FEE RECEIPT"), 13, true);
    text(p, QRectF(8, 102, 304, 18), kCentred, transaction.receipt_no, 11, true);
    p.setPen(receiptPen(1.2, Qt::DashLine));
    p.drawLine(QPointF(10, 126), QPointF(310, 126));

    const QString details[][2] = {
        {QStringLiteral("DATE:"), transaction.tx_date},
        {QStringLiteral("LEARNER:"), learner.full_name},
        {QStringLiteral("ADM NO:"), learner.admission_no},
        {QStringLiteral("CLASS:"),
         learner.grade_level + QStringLiteral(" (") + learner.stream + QLatin1Char(')')},
        {QStringLiteral("METHOD:"),
         channelWithReference(transaction.payment_method, transaction.reference_code)},
        {QStringLiteral("VOTEHEAD:"), transaction.votehead},
    };
    // Six rows of 24 units bring y from 136 to 280, just above the solid rule at 284. A seventh
    // row would run across that rule and into the amounts, which stand at fixed heights.
    qreal y = 136;
    for (const auto &[label, value] : details) {
        p.setPen(secondary);
        text(p, QRectF(12, y, 82, 20), kLeft, label, 10, true);
        p.setPen(ink);
        // At most 28 characters are kept, so that a long name or votehead stays on its one line;
        // the rest is dropped without a mark.
        text(p, QRectF(96, y, 214, 20), kRight, value.left(28), 10, false);
        y += 24;
    }

    p.setPen(receiptPen(1.5, Qt::SolidLine));
    p.drawLine(QPointF(10, 284), QPointF(310, 284));
    text(p, QRectF(12, 292, 130, 24), kLeft, QStringLiteral("PAID AMOUNT:"), 14, true);
    text(p, QRectF(140, 292, 168, 24), kRight, groupedMoney(profile.currency, transaction.amount), 14, true);
    text(p, QRectF(12, 320, 130, 20), kLeft, QStringLiteral("CLOSING BAL:"), 11, true);
    text(p, QRectF(140, 320, 168, 20), kRight, groupedMoney(profile.currency, learner.balance), 11, true);
    p.setPen(receiptPen(1.2, Qt::DashLine));
    p.drawLine(QPointF(10, 348), QPointF(310, 348));

    p.setPen(receiptPen(1.0, Qt::SolidLine));
    p.setBrush(documentColour(documentPalette::paper));
    p.drawRect(QRectF(105, 362, 110, 110));
    // The code sits 3 units inside the white square on every side: 104 wide in a frame of 110.
    paintQrCode(&p, QRectF(108, 365, 104, 104), payloadFor(transaction, learner, profile.currency, true), 1);

    p.setPen(secondary);
    text(p, QRectF(10, 482, 300, 16), kCentred, QStringLiteral("Cashier: ") + transaction.recorded_by, 9,
         false);
    text(p, QRectF(10, 500, 300, 16), kCentred, mottoLine(profile.motto, QStringLiteral("\"%1\"")), 9, false);
    p.restore();
}

} // namespace

QString escPosReceiptPayload(const FeeTransactionRecord &transaction, const StudentRecord &learner) {
    return payloadFor(transaction, learner, LocalizationManager::instance()->currencyCode(), false);
}

QString thermalReceiptPdfPayload(const FeeTransactionRecord &transaction, const StudentRecord &learner) {
    return payloadFor(transaction, learner, LocalizationManager::instance()->currencyCode(), true);
}

Fetched<QByteArray> buildEscPosReceipt(const FeeTransactionRecord &transaction, const StudentRecord &learner,
                                       bool openCashDrawer) {
    // No receipt goes out under a made-up school.
    const Fetched<SchoolProfile> school = readSchoolProfile();
    if (!school.ok())
        return Fetched<QByteArray>::failed(
            unreadSchoolProfileText(school, QStringLiteral("nothing was sent to the receipt printer")));
    const PaintedSchool painted(school.value());
    const ReceiptProfile profile = receiptProfile();
    // Two decimals after the code and a space, so 500 prints as "KES 500.00".
    const auto money = [&profile](Money amount) -> QString {
        return profile.currency + QLatin1Char(' ') + amount.toFixed(2);
    };
    EscPosStream out;
    // Resets the printer first, so that no mode left by an earlier job carries over; this receipt
    // itself ends with centring still on.
    out.command({0x1B, 0x40});
    // Drawer pin 2, pulse on 50 ms, off 500 ms.
    if (openCashDrawer) out.command({0x1B, 0x70, 0x00, 0x19, 0xFA});
    out.centre();
    // 0x18 joins the double-height bit 0x10 and the emphasis bit 0x08 for the school's name; the
    // 0x00 after that line clears both.
    out.command({0x1B, 0x21, 0x18});
    out.line(profile.schoolName.toUpper());
    out.command({0x1B, 0x21, 0x00});
    out.line(profile.address);
    out.line(QStringLiteral("Tel: ") + profile.phone);
    out.rule();
    out.bold(true);
    out.line(QStringLiteral("OFFICIAL BURSAR THERMAL RECEIPT"));
    out.bold(false);
    out.rule();
    // Back to the left margin: the labels below are padded to line up their colons, which centring
    // would undo.
    out.command({0x1B, 0x61, 0x00});
    out.line(QStringLiteral("RECEIPT NO : ") + transaction.receipt_no);
    out.line(QStringLiteral("DATE       : ") + transaction.tx_date);
    out.line(QStringLiteral("STUDENT    : ") + learner.full_name);
    out.line(QStringLiteral("ADM NO     : ") + learner.admission_no + QStringLiteral(" (") +
             learner.grade_level + QLatin1Char(')'));
    out.line(QStringLiteral("MODE / REF : ") +
             channelWithReference(transaction.payment_method, transaction.reference_code, u"%1 / %2"));
    out.rule();
    out.line(QStringLiteral("VOTEHEAD   : ") + transaction.votehead);
    out.bold(true);
    out.line(QStringLiteral("AMOUNT PAID: ") + money(transaction.amount));
    out.line(QStringLiteral("BALANCE    : ") + money(learner.balance));
    out.bold(false);
    out.rule();
    out.line(QStringLiteral("Served By  : ") + transaction.recorded_by);
    out.centre();
    out.qrCode(payloadFor(transaction, learner, profile.currency, false));
    out.line(QString());
    // An empty motto line is left out altogether instead of printing as a blank.
    if (const QString motto = mottoLine(profile.motto, QStringLiteral("\"%1\"")); !motto.isEmpty())
        out.line(motto);
    // Two more feeds move the last text away from the cut.
    out.line(QString());
    out.line(QString());
    out.command({0x1D, 0x56, 0x42, 0x00});
    return Fetched<QByteArray>::rows(out.bytes());
}

bool write80mmReceiptPdf(const FeeTransactionRecord &transaction, const StudentRecord &learner,
                         const QString &path) {
    const PdfDocument document{
        .title = QString(),
        .orientation = PageOrientation::Portrait,
        .creator = QString(),
        .errorText = QString(),
    };
    // ExactMatch keeps the size at 80 by 180 mm and stops it being matched to a standard paper of
    // nearly the same size.
    const PdfSheet roll{
        .pageSize = QPageSize(QSizeF(80, 180), QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
        .marginsMillimetres = QMarginsF(3, 3, 3, 3),
        .resolution = 600,
    };
    // No error string is passed, so the caller learns only whether the write succeeded.
    return writePdfPage(
        path, document,
        [&](QPainter &painter, const QRectF &page) { paint80mmReceipt(painter, page, transaction, learner); },
        nullptr, roll);
}

} // namespace quellora
