#include "ui/widgets/CounterReceipt.h"

#include "core/database/DataHelpers.h"
#include "core/database/DeskSessionMark.h"
#include "devices/discovery/HardwareDiscoveryManager.h"
#include "documents/kit/PdfOutput.h"
#include "documents/receipts/ThermalReceipt.h"
#include "ui/widgets/WaitGuard.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QWidget>

namespace quellora {

QString counterReceiptFolder() {
    // The bursar's own documents folder, where the copy is found again after the program has
    // closed; never the shared temporary folder, whose copies went with the run and where another
    // user could have prepared the name as a link. Made owner-only when made here: receipts name
    // learners and what their families paid.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty()) return {};
    const QString folder = QDir(documents).filePath(QStringLiteral("Quellora"));
    const QFileInfo existing(folder);
    if (existing.exists()) return existing.isDir() ? folder : QString();
    if (!QDir().mkpath(folder)) return {};
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadUser |
                                      QFile::WriteUser | QFile::ExeUser);
    return folder;
}

std::optional<CounterReceipt> printCounterReceipt(QWidget *owner, std::initializer_list<QWidget *> controls,
                                                  const FeeTransactionRecord &transaction,
                                                  const StudentRecord &learner,
                                                  const QString &pdfNamePattern) {
    const QPointer<QWidget> watched(owner);
    const DeskSessionMark session;
    CounterReceipt receipt;
    {
        const WaitGuard guard(controls);
        HardwareDiscoveryManager *manager = HardwareDiscoveryManager::instance();
        const Fetched<HardwareDeviceRecord> printer = manager->defaultReceiptPrinter();
        const Fetched<QByteArray> bytes = buildEscPosReceipt(transaction, learner, true);
        if (!bytes.ok()) {
            receipt.transmitted = false;
            receipt.message = bytes.why();
        } else if (printer.ok()) {
            receipt.transmitted =
                HardwareDiscoveryManager::transmitEscPos(printer.value(), bytes.value(), &receipt.message);
        } else {
            receipt.transmitted = false;
            receipt.message = QStringLiteral("The receipt printer could not be found: %1.")
                                  .arg(failureReason(printer.failure()));
        }
    }
    // Signed out while the printer was waited for: no receipt file is written for the next user.
    if ((owner && !watched) || !session.live()) return std::nullopt;
    const QString folder = counterReceiptFolder();
    receipt.pdfPath = QDir(folder).filePath(proposedFileName(pdfNamePattern, transaction.receipt_no));
    receipt.pdfWritten = !folder.isEmpty() && write80mmReceiptPdf(transaction, learner, receipt.pdfPath);
    return receipt;
}

} // namespace quellora
