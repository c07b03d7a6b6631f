// The staff page as the main window holds it: its four tabs in order with their "&" shown as
// written, the classes tab's buttons, filters and register headers, the tabs not built yet
// saying so, the selectors changing only the tab on screen, reading only the tab on screen, and
// the page and both of its forms drawn in both themes, readable and with no code cut.

#include "StaffFixture.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "support/ContrastCheck.h"
#include "ui/pages/staff/ClassStreamsTab.h"
#include "ui/pages/staff/PayrollTab.h"
#include "ui/pages/staff/StaffPage.h"

#include <QComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

const QString kAddStream = u"+ Add Class && Stream"_s;

// Streams with long grade texts, teachers' names and rooms, in every colour the register paints.
bool seedStreams() {
    const int teacher = addStaff(u"STF-0042"_s, u"Wanjiku Nyambura Achieng-Odhiambo"_s);
    if (!teacher || !enrolLearners(u"Grade 12 (Senior)"_s, u"Integrity"_s, 44) ||
        !enrolLearners(u"Grade 7 (JSS)"_s, u"East"_s, 12))
        return false;
    return addStream(u"Grade 12 (Senior)"_s, u"Integrity"_s, 45, teacher,
                     u"Wanjiku Nyambura Achieng-Odhiambo"_s, u"STEM Science Lab (Grade 1)"_s) &&
           addStream(u"Grade 7 (JSS)"_s, u"East"_s, 45, 0, u"Unassigned"_s, u""_s) &&
           addStream(u"Year 13 (A-Level)"_s, u"Shakespeare"_s, 30, 0, u"Unassigned"_s,
                     u"Room Year 13 (A Shakespeare"_s, u"british_cambridge"_s);
}

} // namespace

class StaffPageTest : public PageTest<StaffFixture> {
    Q_OBJECT

private slots:
    void frame() {
        StaffPage page;
        PageTabs *tabs = page.tabWidget();
        QCOMPARE(tabs->count(), 4);
        QStringList shown;
        for (int tab = 0; tab < tabs->count(); ++tab) {
            shown << shownText(tabs->tabText(tab));
            // No tab title marks a shortcut letter: the "&" is shown, not underlined.
            QVERIFY2(QKeySequence::mnemonic(tabs->tabText(tab)).isEmpty(), qPrintable(tabs->tabText(tab)));
        }
        QCOMPARE(shown, (QStringList{u"🏫 Classes & Streams Hub"_s, u"📚 Subjects & Curriculum"_s,
                                     u"Staff & Faculty Registry"_s, u"Payroll & Payslips"_s}));
        QVERIFY(QKeySequence::mnemonic(kAddStream).isEmpty());
        QCOMPARE(shownText(kAddStream), u"+ Add Class & Stream"_s);
        QCOMPARE(buttonClassMismatches(&page, {{kAddStream, u"PrimaryButton"_s},
                                               {u"⚡ Quick Batch Generator"_s, QString()},
                                               {u"✏️ Edit Stream"_s, u"SecondaryButton"_s},
                                               {u"🗑️ Delete Stream"_s, u"DangerButton"_s}}),
                 QStringList());
        QAbstractButton *batch = buttonWithText(&page, u"⚡ Quick Batch Generator"_s);
        QCOMPARE(batch->toolTip(),
                 u"Automatically generate parallel streams (e.g. A, B, C or East, West) across "
                 "multiple grade levels in 1 click"_s);

        ClassStreamsTab *classes = page.classesTab();
        QCOMPARE(headerTexts(classes->streamTable()),
                 (QStringList{u"Grade / Year Level"_s, u"Stream Name"_s, u"Full Class Code"_s,
                              u"Curriculum"_s, u"Assigned Class Teacher"_s, u"Classroom Venue"_s,
                              u"Capacity & Enrolled"_s, u"Academic Year"_s}));
        // No class and no learner on record: no grade to offer.
        QCOMPARE(comboTexts(classes->gradeFilter()), QStringList{u"All Grade Levels"_s});
        QCOMPARE(classes->search()->placeholderText(),
                 u"🔍 Search classes by grade, stream (e.g. Grade 1 A), teacher, room..."_s);
        QCOMPARE(classes->summary()->text(),
                 u"Total Streams: <b>0</b> | Seating Capacity: <b>0</b> | Enrolled Learners: <b>0</b> | "
                 "Homeroom Teachers Assigned: <b>0 / 0</b>"_s);
        QCOMPARE(classes->summary()->textFormat(), Qt::RichText);
        // Every tab is built: none says it is not.
        for (int tab = 0; tab < tabs->count(); ++tab)
            QVERIFY(!tabs->widget(tab)->findChild<QLabel *>(u"UnavailableText"_s));
    }

    // The side menu's numbering: the last tab for an index beyond them, nothing for a negative
    // one; the selectors change only the tab on screen and read nothing.
    void selectors() {
        QVERIFY(addStream(u"Grade 1"_s, u"East"_s));
        StaffPage page;
        page.resize(kLaptopPage);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        PageTabs *tabs = page.tabWidget();
        const QList<std::pair<int, int>> selected = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 3}, {9, 3}, {-1, 3}};
        for (const auto &[asked, shown] : selected) {
            page.selectTab(asked);
            QCOMPARE(tabs->currentIndex(), shown);
        }
        QVERIFY(addStream(u"Grade 1"_s, u"West"_s));
        page.showSubjectsTab();
        QCOMPARE(tabs->currentIndex(), 1);
        page.showStaffRegistryTab();
        QCOMPARE(tabs->currentIndex(), 2);
        page.showClassesTab();
        QCOMPARE(tabs->currentIndex(), 0);
        QCOMPARE(page.classesTab()->streams().size(), 1);
        page.showPayrollTab();
        QCOMPARE(tabs->currentIndex(), 3);
    }

    // The window's refresh reads the tab on screen; the classes tab reads when it is chosen.
    void readsTheTabOnScreen() {
        QVERIFY(addStream(u"Grade 1"_s, u"East"_s));
        StaffPage page(nullptr, Page::FirstRead::WhenShown);
        QCOMPARE(page.classesTab()->streams().size(), 0);
        page.resize(kLaptopPage);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTRY_COMPARE(page.classesTab()->streams().size(), 1);
        page.showPayrollTab();
        QVERIFY(addStream(u"Grade 1"_s, u"West"_s));
        page.refreshAll();
        QVERIFY(page.classesTab()->isStale());
        QCOMPARE(page.classesTab()->streams().size(), 1);
        page.showClassesTab();
        QCOMPARE(page.classesTab()->streams().size(), 2);
        QVERIFY(!page.classesTab()->isStale());
    }

    // The page with streams on a laptop's screen and both forms, in both themes.
    void screens() {
        QVERIFY(seedStreams());
        StaffPage page;
        page.resize(kLaptopPage);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        ClassStreamsTab *classes = page.classesTab();
        QStringList faults;
        m_fixture->prompts.onDialog = [&faults](QDialog *dialog) {
            dialog->show();
            if (!QTest::qWaitForWindowExposed(dialog)) return int(QDialog::Rejected);
            const QString name = dialog->findChild<QPushButton *>(u"saveStreamButton"_s)
                                     ? u"staff-stream-form"_s
                                     : u"staff-batch-form"_s;
            const QString theme = isDarkTheme() ? u"dark"_s : u"light"_s;
            const QList<ContrastFault> found = contrastFaults(dialog);
            if (!found.isEmpty()) faults << name + u'-' + theme + u'\n' + describe(found);
            if (!keepPicture(dialog->grab().toImage(), name + u'-' + theme)) faults << u"picture not kept"_s;
            dialog->reject();
            return int(QDialog::Rejected);
        };
        for (const bool dark : {false, true}) {
            dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
            // Read under the theme, so painted cells take its colours.
            page.refreshAll();
            QApplication::processEvents();
            QCOMPARE(classes->streams().size(), 3);
            QVERIFY(keepPicture(page.grab().toImage(), u"staff-page-"_s + (dark ? u"dark"_s : u"light"_s)));
            const QList<ContrastFault> found = contrastFaults(&page);
            QVERIFY2(found.isEmpty(), qPrintable(describe(found)));
            QCOMPARE(cutCodes(&page), QStringList());
            classes->streamTable()->setCurrentIndex(classes->streamTable()->model()->index(0, 0));
            classes->onEditClassStream();
            classes->onBatchGenerateStreams();
        }
        applyLightTheme(qApp);
        QCOMPARE(m_fixture->prompts.dialogTitles.size(), 4);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

QTEST_MAIN(StaffPageTest)
#include "tst_staffpage.moc"
