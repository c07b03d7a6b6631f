#pragma once

#include "core/timetable/TimetableRecords.h"
#include "ui/pages/PageTab.h"

class QLineEdit;
class QPushButton;
class QTableView;

namespace quellora {

class RegisterPager;
template <class Record> class RecordTableModel;

// The teacher-on-duty roster with each duty's occurrence book, and the relief lessons given so
// far, newest first and read a page at a time: a school keeps years of them.
class DutyRosterTab : public PageTab {
    Q_OBJECT

public:
    explicit DutyRosterTab(QWidget *parent = nullptr);

    QLineEdit *dutyWeekEdit() const { return m_dutyWeek; }
    QPushButton *rotateButton() const { return m_rotate; }
    QPushButton *occurrenceButton() const { return m_occurrence; }
    QTableView *dutyTable() const { return m_dutyTable; }
    QTableView *reliefTable() const { return m_reliefTable; }
    RegisterPager *reliefPager() const { return m_reliefPager; }
    const QList<TeacherDutyRecord> &duties() const;
    const QList<ReliefAssignmentRecord> &reliefLessons() const;
    // The duty table's current row; -1 when none is.
    int currentDutyRow() const;

protected:
    // Reads both tables again: every duty, and the page of relief lessons the pager shows.
    void refreshTab() override;

private:
    QLineEdit *m_dutyWeek = nullptr;
    QPushButton *m_rotate = nullptr;
    QPushButton *m_occurrence = nullptr;
    RecordTableModel<TeacherDutyRecord> *m_duties = nullptr;
    QTableView *m_dutyTable = nullptr;
    RecordTableModel<ReliefAssignmentRecord> *m_relief = nullptr;
    QTableView *m_reliefTable = nullptr;
    RegisterPager *m_reliefPager = nullptr;
};

} // namespace quellora
