#pragma once

#include "ui/pages/PageTab.h"

class QComboBox;
class QLabel;
class QTableWidget;

namespace quellora {

// The week of one class, or of one teacher, as a grid of lesson cards between the tea break and
// lunch, with the count of lessons shown and the teacher on duty. Nothing is kept between reads:
// every refresh reads the timetable again.
class MasterTimetableTab : public PageTab {
    Q_OBJECT

public:
    explicit MasterTimetableTab(QWidget *parent = nullptr);

    QComboBox *classFilter() const { return m_classFilter; }
    QComboBox *teacherFilter() const { return m_teacherFilter; }
    QLabel *lessonsChip() const { return m_lessonsChip; }
    QLabel *dutyChip() const { return m_dutyChip; }
    QTableWidget *weeklyGrid() const { return m_weeklyGrid; }
    // The member of staff whose week is shown; 0 in the class view.
    int selectedTeacherId() const;

public slots:
    // Draws the grid and both chips again for the filters as they stand.
    void rebuildWeeklyGrid();

signals:
    // The grid was drawn again, for another view or from a new read.
    void gridRebuilt();

protected:
    // Fills both filters again, keeping the grade and the teacher chosen while they still exist,
    // then draws the grid once.
    void refreshTab() override;

private:
    QComboBox *m_classFilter = nullptr;
    QComboBox *m_teacherFilter = nullptr;
    QLabel *m_lessonsChip = nullptr;
    QLabel *m_dutyChip = nullptr;
    QTableWidget *m_weeklyGrid = nullptr;
};

} // namespace quellora
