#pragma once

#include "ui/pages/Page.h"
#include "ui/pages/PageTab.h"

class QLabel;
class QPrinter;

namespace quellora {

class DutyRosterTab;
class MasterTimetableTab;

// The master timetable as a week of lesson cards for a class or a teacher, with the live status
// of the teacher shown; lessons set one at a time or the whole timetable generated anew; relief
// for an absent teacher, the duty roster with its occurrence books, and the class's week printed.
class TimetablePage : public Page {
    Q_OBJECT

public:
    explicit TimetablePage(QWidget *parent = nullptr, FirstRead firstRead = FirstRead::AtConstruction);

    void refreshPage() override { refreshFilters(); }
    void selectTab(int tabIndex) override;

    QLabel *liveStatusLabel() const { return m_liveStatusLabel; }
    // The page's main tabs, selected directly by the main window.
    PageTabs *tabWidget() const { return m_tabs; }
    MasterTimetableTab *masterTab() const { return m_master; }
    DutyRosterTab *dutyTab() const { return m_duties; }

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshFilters();
    // Sets one lesson of the grade the class filter shows.
    void onAssignLesson();
    // Has the engine build the whole master timetable anew and says how it went.
    void onAutoGenerateMasterTimetable();
    // Hands the absent teacher's lessons of the chosen day to free colleagues, recorded under
    // today's date, and says how many.
    void onAutoAssignReliefTeacher();
    // Has the engine hand the week's duty zones out anew, every occurrence book started again.
    void onAutoRotateWeeklyDuties();
    // Writes the day's remarks into the occurrence book of the duty row chosen.
    void onSaveDutyOccurrenceReport();
    // A preview of the class's week on one landscape page, to print or save.
    void onPrintTimetable();

public:
    // Reads both tables of the duty tab again.
    void refreshReliefAndDutyTables();
    // The week of the grade the class filter shows, as it stands now, on the printer's page.
    void paintMasterTimetable(QPrinter *printer);

private:
    // The banner follows the view chosen: the teacher shown, else whoever is signed in.
    void showLiveStatus();

    QLabel *m_liveStatusLabel = nullptr;
    PageTabs *m_tabs = nullptr;
    MasterTimetableTab *m_master = nullptr;
    DutyRosterTab *m_duties = nullptr;
};

} // namespace quellora
