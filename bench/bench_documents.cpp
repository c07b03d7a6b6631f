// Official fee receipts written as PDF files, against a bare QPdfWriter page carrying the same
// texts and a QR block of the same payload drawn as plain rectangles, interleaved in one run. A
// term's receipts are written in one go, so a receipt must stay close to the cost of the bare
// page: the kit's fitting, seal, codes and atomic write may not multiply it.

#include "bench/BarePdf.h"
#include "bench/BenchSupport.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/finance/FinanceRecords.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Money.h"
#include "documents/codes/QrCode.h"
#include "documents/receipts/FeeReceipt.h"

#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>

using namespace quellora;
using namespace quellora::bench;

namespace {

// Everything but the number, the reference and the amount is fixed, so the same n gives the same
// receipt. For n = 7 the number is RCT-2026-0007, the reference QAB7 and the amount 150,007 cents.
FeeTransactionRecord receiptNumber(int n) {
    FeeTransactionRecord tx;
    // Four is a least width: smaller numbers are padded with zeros and longer ones are kept whole.
    tx.receipt_no = QStringLiteral("RCT-2026-%1").arg(n, 4, 10, QLatin1Char('0'));
    tx.tx_type = QStringLiteral("PAYMENT");
    tx.votehead = QStringLiteral("Tuition");
    tx.payment_method = QStringLiteral("M-Pesa");
    tx.reference_code = QStringLiteral("QAB%1").arg(n);
    tx.amount = Money::fromCents(150000 + n);
    tx.term = QStringLiteral("Term 1");
    tx.academic_year = QStringLiteral("2026");
    tx.tx_date = QStringLiteral("2026-03-01");
    tx.recorded_by = QStringLiteral("Bursar");
    return tx;
}

// The texts the receipt prints, in the same places, with one font and no fitting, no seal, no
// crest, no bar code and no temporary file: what a PDF page with this content costs at least.
void writeBarePage(const QString &path, const FeeTransactionRecord &tx, const StudentRecord &learner) {
    // The order of these declarations matters: the painter is destroyed first, then the writer,
    // which needs the file still open to finish the PDF, and the file last.
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return;
    QPdfWriter writer(&file);
    setBareA4Page(writer, QStringLiteral("Official Fee Receipt - %1").arg(tx.receipt_no));
    QPainter painter(&writer);
    // Maps the page to 1000 by 1414 units, the proportions of A4, so the coordinates below do not
    // depend on the writer's resolution. The font's pixel size is scaled by the same factors.
    painter.scale(writer.width() / 1000.0, writer.height() / 1414.0);
    QFont font(QStringLiteral("Inter"));
    font.setPixelSize(12);
    painter.setFont(font);
    const QString payload = feeReceiptPayload(tx, learner);
    const QStringList lines = {
        QStringLiteral("REGISTERED SCHOOL INSTITUTION"),
        QStringLiteral("OFFICIAL PAYMENT RECEIPT"),
        tx.receipt_no,
        QStringLiteral("Received From / Learner: %1").arg(learner.full_name),
        QStringLiteral("Admission No: %1   |   UPI: %2").arg(learner.admission_no, learner.nemis_upi),
        QStringLiteral("Grade & Stream: %1 (%2)").arg(learner.grade_level, learner.stream),
        QStringLiteral("Transaction Date: %1").arg(tx.tx_date),
        QStringLiteral("Payment Channel: %1 (Ref: %2)").arg(tx.payment_method, tx.reference_code),
        QStringLiteral("Academic Session: %1 \u2014 %2").arg(tx.academic_year, tx.term),
        QStringLiteral("VOTEHEAD / FEE DESCRIPTION"),
        QStringLiteral("REFERENCE CODE"),
        QStringLiteral("AMOUNT (KES)"),
        tx.votehead,
        tx.reference_code,
        LocalizationManager::instance()->formatCurrency(tx.amount),
        QStringLiteral("STUDENT RUNNING FEE ACCOUNT SUMMARY"),
        QStringLiteral("Current Closing Fee Balance:   KES 0.00"),
        QStringLiteral("Served & Posted By: %1").arg(tx.recorded_by),
        QStringLiteral("OFFICIAL FINANCIAL VOUCHER  \u2022  REGISTERED SCHOOL INSTITUTION")};
    // The nineteen lines stand 30 units apart, the first at 60 and the last at 60 + 30 x 18 = 600,
    // so a few more would still fit on the page.
    for (int i = 0; i < lines.size(); ++i)
        painter.drawText(QRectF(68, 60 + 30 * i, 600, 26), Qt::AlignLeft | Qt::AlignVCenter, lines.at(i));
    // Being static, the matrix is encoded once, from the first receipt drawn, and every later page
    // draws that same matrix. The bare side therefore pays for encoding only in its first page.
    static const QList<QList<bool>> matrix = encodeQrCode(payload);
    // Without a pen the modules get no outline, which would widen them beyond their cells.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // The block is 124 units wide with one empty module on each side, hence the two added. A
    // matrix of 29 modules gives 124 / 31 = 4 units each, and its first module lies at 805, 399.
    const qreal m = 124.0 / (matrix.size() + 2);
    for (int r = 0; r < matrix.size(); ++r)
        for (int c = 0; c < matrix[r].size(); ++c)
            if (matrix[r][c]) painter.drawRect(QRectF(801 + (c + 1) * m, 395 + (r + 1) * m, m, m));
}

} // namespace

int main(int argc, char *argv[]) {
    BenchGuiApplication app(argc, argv);
    const int total = intArgument(argc, argv, 1, 1000);
    constexpr int kRounds = 10;
    // The total is shared among the ten rounds and rounded down: 1000 gives 100 a sample, and 25
    // gives 2, so 20 receipts in all. Below ten, each sample still writes one, which also keeps
    // the division per item from meeting zero.
    const int perSample = std::max(total / kRounds, 1);

    QTemporaryDir dir;
    DatabaseManager *dbm = DatabaseManager::instance();
    // The settings written next need an open database, so a failure here ends the run before
    // anything is measured.
    if (!dbm->openDatabase(dir.filePath(QStringLiteral("bench.sqlite3")))) return 1;
    dbm->setSetting(QStringLiteral("school_phone"), QStringLiteral("0722 000 111"));
    // Loaded before the first page, since the bare side formats its amount through this manager
    // too.
    LocalizationManager::instance()->loadLocaleSettings();

    StudentRecord learner;
    learner.admission_no = QStringLiteral("ADM-2026-0007");
    learner.full_name = QStringLiteral("Amina Hassan");
    learner.grade_level = QStringLiteral("Grade 7");
    learner.stream = QStringLiteral("North");
    learner.balance = Money::fromCents(350000);

    // Runs on through all the rounds, so the receipts measured carry new numbers each time, while
    // the bare pages repeat theirs from 0 in every sample. The file names repeat on both sides, so
    // later samples write over earlier files and the folder stays small.
    int next = 0;
    bool allWritten = true;
    const Paired receipts =
        perItem(interleave(
                    kRounds,
                    [&] {
                        for (int i = 0; i < perSample; ++i)
                            writeBarePage(dir.filePath(QStringLiteral("bare%1.pdf").arg(i)), receiptNumber(i),
                                          learner);
                    },
                    [&] {
                        // The write stands to the left of the && so that it runs even after an
                        // earlier failure; the other way round, one failure would skip all later
                        // writes and make their samples look fast. A single false stays to the
                        // end.
                        for (int i = 0; i < perSample; ++i, ++next)
                            allWritten =
                                writeFeeReceiptPdf(receiptNumber(next), learner,
                                                   dir.filePath(QStringLiteral("receipt%1.pdf").arg(i))) &&
                                allWritten;
                    }),
                perSample);

    Report report(QStringLiteral("documents"));
    report.note(QStringLiteral("%1 receipts written in %2 samples of %3")
                    .arg(kRounds * perSample)
                    .arg(kRounds)
                    .arg(perSample));
    report.compare(QStringLiteral("Official fee receipt PDF, one file each"),
                   QStringLiteral("bare QPdfWriter page, same texts and QR block"), receipts,
                   Goal::ratioAtMost(3.0));
    // A failed write ends the run with 1 whatever the timings say, as they would then count
    // receipts that do not exist.
    if (!allWritten) {
        report.note(QStringLiteral("A receipt could not be written."));
        return 1;
    }
    return report.exitCode();
}
