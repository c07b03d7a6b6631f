#pragma once

#include "ui/pages/PageIndex.h"

#include <QString>
#include <QWidget>

class QTabWidget;

namespace quellora {

class FreshRead;

// The actions the window's menus, links and side menu ask a page to run by name.
namespace PageAction {
// Opens the admission form for a new learner.
inline constexpr char kEnrolLearner[] = "openEnroll";
// Runs the fee payment dialog.
inline constexpr char kRecordFeePayment[] = "recordFeePayment";
// Opens a file handed over by the desktop; the argument is its path.
inline constexpr char kOpenFile[] = "openFile";
} // namespace PageAction

// What the main window asks of every page, so that a new page is one row of the page table
// and the window never names a page class. A page builds its widgets in its constructor and
// loads its data in refreshPage, which the window calls each time the page is shown and after
// changes from outside (a restore, a role switch, the language, the currency or the theme).
class Page : public QWidget {
    Q_OBJECT

public:
    explicit Page(QWidget *parent = nullptr);

    // Whether a page that reads many records reads them in its constructor. The main window
    // builds every page at start-up and opens on the dashboard, so the pages it builds read when
    // first shown; a page built on its own reads at once.
    enum class FirstRead { AtConstruction, WhenShown };

    // Reloads what the page shows.
    virtual void refreshPage() = 0;
    // Reloads at once and notes the read; what the main window calls for the page on screen.
    void refreshNow();
    // The school's data changed while the page is not on screen: it reads when next shown.
    void markStale();
    bool isStale() const;
    // Another user signed in: everything the page and its tabs show was read under the previous
    // user's scope. They drop the results they keep across refreshes and read again for the new
    // user, at once when on screen, else when next shown.
    void signedInUserChanged();
    // Shows one of the page's tabs as the side menu numbers them; a page without tabs keeps
    // what it shows.
    virtual void selectTab(int tabIndex);
    // Runs an action of PageAction; false when the page has no such action.
    virtual bool runAction(const QString &action, const QString &argument = QString());

signals:
    // Asks the main window to show another page.
    void navigateRequested(int pageIndex);
    // Asks the main window for a tab of another page, as that page's side-menu entry opens it.
    void pageTabRequested(int pageIndex, int tabIndex);
    // The school's data changed beneath every page: a restore, a package, a sandbox.
    void schoolDataChanged();
    // A restore replaced the open school and the person has been told: the signed-in user may
    // have no account in the school now open.
    void schoolRestored();

protected:
    // Drops what the page keeps across its refreshes (a computed result, a document), so that
    // its next read starts from nothing; a page that keeps nothing has nothing to drop.
    virtual void dropUserResults() {}
    // A page that reads many records ends its constructor with this: it reads now, or on its
    // first show, queued so that a window refreshing the page right after showing it reads once.
    void readFirst(FirstRead when);
    // Called by the page's refresh, so that a refresh before the first show is the first read.
    void noteRead();

private:
    FreshRead *m_fresh;
};

// Selects the tab, or the last one for an index beyond them; a side-menu entry numbers the
// tabs a page had when the menu was written.
void selectTabOrLast(QTabWidget *tabs, int tabIndex);

} // namespace quellora
