#pragma once

#include "ui/pages/PageTab.h"

#include <QList>
#include <QString>

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace quellora {

// The week of one class, or of one teacher, as a grid of lesson cards between the tea break and
// lunch, with the count of lessons shown and the teacher on duty, and under it the relief tools
// for an absent teacher. Nothing is kept between reads:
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
    // The relief section under the grid: who is absent, on which day and why; the page runs
    // the button.
    QComboBox *absentStaffCombo() const { return m_absentStaff; }
    QComboBox *absentDayCombo() const { return m_absentDay; }
    QLineEdit *reliefReasonEdit() const { return m_reliefReason; }
    QPushButton *reliefButton() const { return m_reliefButton; }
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
    // The grade and teacher chosen were the previous user's: the next read opens where the new
    // user's week is.
    void dropUserResults() override;

private:
    // What one cell of the grid shows. A redraw touches a cell only when what it shows changed,
    // and builds it again only when it changed kind: the grid is read again each time the page is
    // shown, mostly to find it as it was, and a change of teacher mostly moves lessons about.
    struct GridCell {
        enum class Kind { None, TeaBreak, LunchBreak, Free, Lesson };
        Kind kind = Kind::None;
        QString subject;
        QString secondLine;
        QString room;
        bool showGrade = false;
        bool live = false;
        // The theme the cell was drawn in: a break's small print takes its ink from it.
        bool dark = false;

        bool operator==(const GridCell &) const = default;
    };
    static QWidget *makeCell(const GridCell &cell);
    // The grade the class filter opens on when none was chosen yet.
    static QString openingGrade(const QStringList &grades);
    QFrame *makeReliefSection();

    QComboBox *m_classFilter = nullptr;
    QComboBox *m_teacherFilter = nullptr;
    QLabel *m_lessonsChip = nullptr;
    QLabel *m_dutyChip = nullptr;
    QTableWidget *m_weeklyGrid = nullptr;
    QComboBox *m_absentStaff = nullptr;
    QComboBox *m_absentDay = nullptr;
    QLineEdit *m_reliefReason = nullptr;
    QPushButton *m_reliefButton = nullptr;
    // Row by row, what each cell of the grid shows now.
    QList<GridCell> m_cells;
};

} // namespace quellora
