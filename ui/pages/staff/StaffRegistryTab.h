#pragma once

#include "core/staff/StaffRecords.h"
#include "ui/pages/PageTab.h"

#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QTimer;

namespace quellora {

template <class Record> class RecordTableModel;

// The register of teaching and administrative staff: who they are, their homeroom class,
// department and teaching subjects, appraisal and basic salary, searched and filtered by
// department; members added and edited through the staff form (each saved member gets a login)
// and removed. The staff list holds exactly the rows on screen, in order.
class StaffRegistryTab : public PageTab {
    Q_OBJECT

public:
    explicit StaffRegistryTab(QWidget *parent = nullptr);

    QLineEdit *search() const { return m_search; }
    QComboBox *departmentFilter() const { return m_departmentFilter; }
    QTableView *staffTable() const { return m_table; }
    QLabel *summary() const { return m_summary; }
    const QList<StaffRecord> &staff() const;

    // Reads the staff the search and the department filter choose, and their totals.
    void refreshStaffRegistry();
    // Opens the staff form on a copy of the record (id 0 for a new member); a saved member takes
    // their homeroom stream and is confirmed with the login they sign in with.
    void openStaffDialog(const StaffRecord &record);

signals:
    // A saved member became the class teacher of a stream.
    void classStreamsChanged();

public slots:
    void onAddStaff();
    void onEditSelected();
    void onDeleteStaff();

protected:
    void refreshTab() override { refreshStaffRegistry(); }

private:
    // The member on the table's current row; nullptr when no row is current.
    const StaffRecord *currentMember() const;

    QLineEdit *m_search = nullptr;
    QTimer *m_searchPause = nullptr;
    QComboBox *m_departmentFilter = nullptr;
    QTableView *m_table = nullptr;
    QLabel *m_summary = nullptr;
    RecordTableModel<StaffRecord> *m_model = nullptr;
};

} // namespace quellora
