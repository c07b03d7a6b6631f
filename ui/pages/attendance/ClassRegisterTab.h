#pragma once

#include "core/attendance/AttendanceRecords.h"
#include "ui/pages/PageTab.h"

#include <QList>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QTableView;

namespace quellora {

class ClassRegisterDelegate;
class ClassRegisterModel;

// The daily class register: a grade's active learners on a date with the day's statuses and
// remarks, marked and saved in one step, and the attendance terminal's punches pulled on demand.
// Every punch the terminal service processes makes the register read again; a burst of them
// (a sync) reads it once, after the burst.
class ClassRegisterTab : public PageTab {
    Q_OBJECT

public:
    explicit ClassRegisterTab(QWidget *parent = nullptr);

    QComboBox *gradeFilter() const { return m_gradeFilter; }
    QDateEdit *registerDate() const { return m_registerDate; }
    QLabel *summary() const { return m_summary; }
    QTableView *registerTable() const { return m_registerTable; }
    ClassRegisterModel *registerModel() const { return m_model; }
    // The register exactly as last loaded, one record a row.
    const QList<AttendanceRecord> &registerRows() const;

public slots:
    void onMarkAllPresent();
    void onSaveRegister();
    void onSyncBiometricGate();

protected:
    // Reloads the grade list and the register of the chosen grade and date.
    void refreshTab() override;
    // The day the previous user chose is theirs: the next user's register opens on today.
    void dropUserResults() override;

private:
    QPushButton *m_syncButton = nullptr;
    QPushButton *m_markAllButton = nullptr;
    QPushButton *m_saveButton = nullptr;
    QComboBox *m_gradeFilter = nullptr;
    QDateEdit *m_registerDate = nullptr;
    QLabel *m_summary = nullptr;
    QTableView *m_registerTable = nullptr;
    ClassRegisterModel *m_model = nullptr;
};

} // namespace quellora
