#pragma once

#include "core/devices/DeviceRecords.h"

#include "ui/pages/PageTab.h"

#include <QList>

class QComboBox;
class QLineEdit;
class QTableWidget;
class QTimeEdit;

namespace quellora {

class RegisterPager;

// The attendance terminal: its address, the sync of its punches, a check-in entered by hand,
// and the punch log with what each punch did to the register.
class AttendanceTerminalTab : public PageTab {
    Q_OBJECT

public:
    explicit AttendanceTerminalTab(QWidget *parent = nullptr);

    // Reads the page of the log the pager shows, newest first.
    void refreshPunchLogTable();
    const QList<BiometricPunchLogRecord> &punches() const { return m_punches; }

signals:
    // The tab logged punches and shows them now: their own reports need no other read of the
    // log, and their matches may have enrolled someone.
    void punchesShown();

public slots:
    void onSyncZkTecoTerminal();
    void onSimulateBiometricPunch();

protected:
    void refreshTab() override;

private:
    void refreshTerminalFields();
    void refreshCheckInSamples();
    void showNewestPunches();

    QWidget *m_syncButton = nullptr;
    QLineEdit *m_terminalHostField = nullptr;
    QLineEdit *m_terminalPortField = nullptr;
    QComboBox *m_checkInBox = nullptr;
    QComboBox *m_verificationBox = nullptr;
    QTimeEdit *m_checkInTimeField = nullptr;
    QTableWidget *m_punchTable = nullptr;
    RegisterPager *m_pager = nullptr;
    QList<BiometricPunchLogRecord> m_punches;
};

} // namespace quellora
