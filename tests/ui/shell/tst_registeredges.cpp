// Registers as they open over the window on a laptop's screen, in both themes: a column the
// view's edge cuts shows the part of its cells in view, never a blank half-column (the CBC
// projects' "Rubric" beside a long learner's name, the gate passes' "Actual Return"), and every
// cell in view shows its text whole or ended in "…", never what the edge leaves of it ("202" for
// a date). The gate passes show each pass type whole and each reason's first 24 characters.

#include "MainWindowTestBase.h"
#include "core/academics/AcademicRecords.h"
#include "core/database/DatabaseManager.h"
#include "core/learners/LearnerRecords.h"
#include "support/ElidedCells.h"
#include "ui/pages/PageIndex.h"
#include "ui/pages/assessments/ProjectBrowser.h"
#include "ui/shell/MainWindow.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QTabWidget>
#include <QTableView>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// Saves a grade 7 learner and gives back the id by searching on the admission number. The result
// is 0 when the save fails, the search fails or nothing is found, so a caller has to check for an
// id above 0 before using it.
int saveLearner(const QString &admissionNo, const QString &name) {
    StudentRecord learner;
    learner.admission_no = admissionNo;
    learner.full_name = name;
    learner.grade_level = u"Grade 7 (JSS)"_s;
    learner.stream = u"East"_s;
    if (!DatabaseManager::instance()->saveStudent(learner)) return 0;
    const Fetched<QList<StudentRecord>> found =
        DatabaseManager::instance()->fetchStudents(admissionNo, QString(), QString());
    return found.ok() && !found.value().isEmpty() ? found.value().first().id : 0;
}

// The columns the view's right edge cuts whose cells draw nothing in the part in view.
QStringList blankHalfColumns(QTableView *table, const QString &where) {
    QStringList faults;
    // The grab takes the viewport without its header, so column positions and cell rectangles,
    // which count from the viewport's corner, can be used on the picture directly.
    const QImage drawn = table->viewport()->grab().toImage();
    if (!qEnvironmentVariableIsEmpty("QUELLORA_SCREENSHOTS"))
        drawn.save(qEnvironmentVariable("QUELLORA_SCREENSHOTS") + u'/' + where + u".png"_s);
    const int edge = table->viewport()->width();
    for (int column = 0; column < table->model()->columnCount(); ++column) {
        const int left = table->columnViewportPosition(column);
        // What passes is a column that starts inside the view and ends beyond it. In a view 800 px
        // wide, a column at 700 px and 150 px wide ends at 850 and is examined; one ending at
        // exactly 800 is whole and skipped.
        if (table->isColumnHidden(column) || left >= edge || left + table->columnWidth(column) <= edge)
            continue;
        // One inked cell clears the column. Cells without text prove nothing and are passed over,
        // so a cut column needs text in at least one row in view.
        bool inked = false;
        for (int row = 0; row < table->model()->rowCount() && !inked; ++row) {
            const QModelIndex index = table->model()->index(row, column);
            if (index.data().toString().isEmpty()) continue;
            // The 2 px taken off each side keep grid lines and borders from counting as ink. A row
            // outside the view leaves an empty rectangle, so the pixel loops below do not run for
            // it.
            const QRect cell =
                table->visualRect(index).intersected(table->viewport()->rect()).adjusted(2, 2, -2, -2);
            // The corner pixel stands for the cell's background. It is read anew for each cell, so
            // differing row or theme colours do not matter.
            const QRgb ground = drawn.pixel(cell.topLeft());
            for (int y = cell.top(); y <= cell.bottom() && !inked; ++y)
                for (int x = cell.left(); x <= cell.right() && !inked; ++x)
                    inked = drawn.pixel(x, y) != ground;
        }
        if (!inked)
            faults << u"%1: \"%2\" at %3 px of a %4-px view draws nothing"_s
                          .arg(where, table->model()->headerData(column, Qt::Horizontal).toString())
                          .arg(left)
                          .arg(edge);
    }
    return faults;
}

} // namespace

class RegisterEdgesTest : public MainWindowTestBase {
    Q_OBJECT

protected:
    // The theme belongs to the application, not to a window: without this the dark row's theme
    // would stay on for whatever runs next.
    void afterFixtureGone() override { applyLightTheme(qApp); }

private slots:
    void cutColumnsShowTheirPartInView_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }
    void cutColumnsShowTheirPartInView() {
        QFETCH(bool, dark);
        DatabaseManager *dbm = DatabaseManager::instance();
        dbm->seedDemoData();
        // Raised before use, so the two learners get ADM-2026-00061 and ADM-2026-00062. Their long
        // names take up width and push later columns to the view's edge.
        int number = 60;
        for (const QString &name : {u"Akinyi Muthoni Kamau-Otieno Achieng Mwai"_s,
                                    u"Wanjiku Nyambura Achieng-Odhiambo Chepkoech Wairimu Njeri"_s}) {
            CbcProjectRecord project;
            project.student_id = saveLearner(u"ADM-2026-000%1"_s.arg(++number), name);
            QVERIFY(project.student_id > 0);
            project.subject = u"Integrated Science"_s;
            project.project_title = u"Rainwater Harvesting Gutter Prototype"_s;
            project.evidence_type = u"Prototype"_s;
            project.strand_substrand = u"Resource Conservation"_s;
            project.score = 16;
            project.facilitator_remarks = u"Shows initiative and careful measurement"_s;
            QVERIFY(dbm->saveCbcProject(project));
        }
        MainWindowFixture::signIn(u"Principal"_s);
        // Applied before the window is built, so its widgets are made and first drawn in the theme
        // under test.
        if (dark) applyDarkTheme(qApp);
        MainWindow window;
        window.resize(1366, 768);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QStringList faults;
        const QString theme = dark ? u"dark"_s : u"light"_s;
        {
            // The block ends the browser's life before the main window changes page.
            ProjectBrowser browser(&window);
            browser.show();
            QVERIFY(QTest::qWaitForWindowExposed(&browser));
            QApplication::processEvents();
            auto *table = browser.findChild<QTableView *>(u"projectTable"_s);
            QVERIFY(table && table->model()->rowCount() >= 2);
            faults += blankHalfColumns(table, u"projects-"_s + theme);
            faults += cutWithoutMark(table);
        }
        QVERIFY(window.switchToPage(AttendancePageIndex));
        auto *passes = window.findChild<QTableView *>(u"gatePassTable"_s);
        QVERIFY(passes);
        // Brings forward the tab that holds the table, and outer tabs too if they are nested. A
        // QTabWidget keeps its pages in an inner stack, so a page's grandparent is the tab widget;
        // indexOf confirms that the child is a page.
        for (QWidget *child = passes; child && child != &window; child = child->parentWidget())
            if (auto *tabs = qobject_cast<QTabWidget *>(
                    child->parentWidget() ? child->parentWidget()->parentWidget() : nullptr);
                tabs && tabs->indexOf(child) >= 0)
                tabs->setCurrentWidget(child);
        QApplication::processEvents();
        faults += blankHalfColumns(passes, u"gatepasses-"_s + theme);
        faults += cutWithoutMark(passes);
        // A pass type is one of a few short words; a reason in view shows as much as a name does
        // (it follows the times and the status, which come first).
        const QAbstractItemModel *model = passes->model();
        QVERIFY(model->rowCount() >= 3);
        for (int column = 0; column < model->columnCount(); ++column) {
            const QString header = model->headerData(column, Qt::Horizontal).toString();
            if (header != u"Pass Type"_s && header != u"Reason / Destination"_s) continue;
            // A column that runs past the edge is left out here, as its text may rightly be
            // shortened further.
            if (passes->columnViewportPosition(column) + passes->columnWidth(column) >
                passes->viewport()->width())
                continue;
            for (int row = 0; row < model->rowCount(); ++row) {
                const QString text = model->index(row, column).data().toString();
                const QString shown = shownCellText(passes, model->index(row, column));
                // A reason shorter than the limit has to show whole, since left() returns the full
                // text when asked for more than there is. A longer one may end in "…" after the
                // characters compared.
                const qsizetype kept = header == u"Pass Type"_s ? text.size() : kShortestNameLength;
                if (!shown.startsWith(text.left(kept)))
                    faults << u"gate passes show \"%1\" for \"%2\" in \"%3\""_s.arg(shown, text, header);
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
    }
};

QUELLORA_MAINWINDOW_TEST_MAIN(RegisterEdgesTest)
#include "tst_registeredges.moc"
