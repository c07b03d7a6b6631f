#include "ui/widgets/CounterReceipt.h"

#include "devices/discovery/HardwareDiscoveryManager.h"
#include "documents/kit/PdfOutput.h"
#include "documents/receipts/ThermalReceipt.h"
#include "ui/widgets/WaitGuard.h"

#include <QDir>
#include <QPointer>
#include <QTemporaryDir>
#include <QWidget>

namespace quellora {

QString counterReceiptFolder() {
    // Made once and removed when the program ends: a fixed name in the shared temporary folder
    // could be prepared by another user as a link to somewhere the copy must not go.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/quellora-receipts-XXXXXX"));
    return folder.isValid() ? folder.path() : QString();
}

std::optional<CounterReceipt> printCounterReceipt(QWidget *owner, std::initializer_list<QWidget *> controls,
                                                  const FeeTransactionRecord &transaction,
                                                  const StudentRecord &learner,
                                                  const QString &pdfNamePattern) {
    const QPointer<QWidget> watched(owner);
    CounterReceipt receipt;
    {
        const WaitGuard guard(controls);
        HardwareDiscoveryManager *manager = HardwareDiscoveryManager::instance();
        const HardwareDeviceRecord printer = manager->defaultReceiptPrinter();
        const QByteArray bytes = buildEscPosReceipt(transaction, learner, true);
        receipt.transmitted = HardwareDiscoveryManager::transmitEscPos(printer, bytes, &receipt.message);
    }
    if (owner && !watched) return std::nullopt;
    const QString folder = counterReceiptFolder();
    receipt.pdfPath = QDir(folder).filePath(proposedFileName(pdfNamePattern, transaction.receipt_no));
    receipt.pdfWritten = !folder.isEmpty() && write80mmReceiptPdf(transaction, learner, receipt.pdfPath);
    return receipt;
}

} // namespace quellora
