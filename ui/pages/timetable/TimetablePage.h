#pragma once

#include "ui/pages/Page.h"
#include "ui/pages/PageTab.h"

class QLabel;

namespace quellora {

class DutyRosterTab;
class MasterTimetableTab;

// The master timetable as a week of lesson cards for a class or a teacher, with the live status
// of the teacher shown; lessons set one at a time or the whole timetable generated anew; the
// duty roster beside it.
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
    void onPrintTimetable();

private:
    // The banner follows the view chosen: the teacher shown, else whoever is signed in.
    void showLiveStatus();

    QLabel *m_liveStatusLabel = nullptr;
    PageTabs *m_tabs = nullptr;
    MasterTimetableTab *m_master = nullptr;
    DutyRosterTab *m_duties = nullptr;
};

} // namespace quellora
