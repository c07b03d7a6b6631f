#pragma once

#include "core/devices/DeviceRecords.h"

#include "ui/pages/PageTab.h"

#include <QList>

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace quellora {

// The devices the school registered, counted by kind, with the default role of each, a test
// print on the bursar's receipt printer and a barcode test through the scanner's lookup.
class DeviceRegisterTab : public PageTab {
    Q_OBJECT

public:
    explicit DeviceRegisterTab(QWidget *parent = nullptr);

    // Reads the register; an empty one is filled with what this machine offers.
    void refreshDeviceTable();
    const QList<HardwareDeviceRecord> &devices() const { return m_devices; }

public slots:
    void onAssignSelectedDeviceRole();
    void onTestBursarReceiptPrinter();
    void onSimulateBarcodeScan();

protected:
    void refreshTab() override;

private:
    void refreshBarcodeSamples();

    QLabel *m_summaryBanner = nullptr;
    QTableWidget *m_deviceTable = nullptr;
    QComboBox *m_roleBox = nullptr;
    QComboBox *m_barcodeBox = nullptr;
    QPushButton *m_testPrintButton = nullptr;
    QList<HardwareDeviceRecord> m_devices;
};

} // namespace quellora
