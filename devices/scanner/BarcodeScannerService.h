#pragma once

#include "core/finance/FinanceRecords.h"
#include "core/learners/LearnerRecords.h"
#include "core/library/LibraryRecords.h"

#include <QObject>
#include <QString>

#include <functional>

namespace quellora {

// Keyboard-wedge barcode and QR scanners: tells their fast bursts of keys from typing,
// and looks a finished burst up as a receipt, a learner's card or a library book. A card scanned
// while no dialog is open and no box that takes typing has the focus also counts as an attendance
// punch, at the desk of a role that takes the register; scanned into a box (a learner box, a
// search), the burst is the box's text and nothing else, and inside a dialog it is nothing at all.
// One per process, filtering the whole application.
class BarcodeScannerService : public QObject {
    Q_OBJECT

public:
    static BarcodeScannerService *instance();

    void attachTo(QObject *object);
    // The summary; empty for an empty payload. recordPunch asks for a learner's card to mark
    // attendance; the signed-in role and a teacher's scope decide whether it does.
    QString processScan(const QString &payload, bool recordPunch);

    // Milliseconds on a steady clock; tests give key presses their own times.
    using KeyClock = std::function<qint64()>;
    void setKeyClock(KeyClock clock);

signals:
    void studentCardScanned(quellora::StudentRecord student, QString rawPayload);
    void feeReceiptScanned(quellora::FeeTransactionRecord transaction, QString rawPayload);
    void libraryBookScanned(quellora::LibraryBookRecord book, QString rawPayload);
    void barcodeNotification(QString summaryMessage);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    BarcodeScannerService();

    KeyClock m_clock;
    qint64 m_lastKeyAt = 0;
    QString m_buffer;
};

} // namespace quellora
