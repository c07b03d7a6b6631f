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
// punch, at the desk of a role that takes the register; scanned into a box, it is no punch, and
// inside a dialog it is nothing at all. A learner card reaches this only when the desk's card
// reader (ui/widgets/CardReading.h), which is asked first, found no learner box or search to read
// it. One per process, filtering the whole application.
class BarcodeScannerService : public QObject {
    Q_OBJECT

public:
    static BarcodeScannerService *instance();

    void attachTo(QObject *object);
    // The summary; empty for an empty payload. recordPunch asks for a learner's card to mark
    // attendance; the signed-in role and a teacher's scope decide whether it does.
    QString processScan(const QString &payload, bool recordPunch);

    // Milliseconds on a steady clock; tests give key presses their own times, and give none back
    // (an empty clock) for the steady one again.
    using KeyClock = std::function<qint64()>;
    void setKeyClock(KeyClock clock);
    // Now, on that clock: whatever tells a scanner's keys from typing times them here.
    qint64 keyTime() const;
    // The longest pause between two keys of one scan.
    static constexpr qint64 kMaxKeyGapMs = 90;
    // A box that takes what is typed (a line, a text, a number, a list): a card read while one has
    // the focus is never an attendance punch for whoever holds the desk.
    static bool takesTypedText(const QObject *object);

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
