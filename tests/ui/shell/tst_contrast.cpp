// Every page and every dialog built so far, in both themes, as a principal and as a teacher:
// each visible label, button, header and table cell stands out from what is behind it by at
// least 4.5 : 1, measured on the drawn pixels. With QUELLORA_SCREENSHOT_DIR set, each screen is
// kept there as it was measured.

#include "MainWindowFixture.h"
#include "core/database/AcademicFixture.h"
#include "support/ContrastCheck.h"
#include "ui/shell/MainWindow.h"
#include "ui/shell/SchoolRegistrationDialog.h"
#include "ui/widgets/ReadOffTheWindow.h"
#include "ui/widgets/StyleKit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>

using namespace quellora;
using namespace quellora::test;

namespace {

QString themeName(bool dark) {
    return dark ? QStringLiteral("dark") : QStringLiteral("light");
}

// With the variable unset or empty nothing is drawn or written and the answer is true, so an
// ordinary run is not held up. Otherwise the folder is made if needed, and a failed mkpath or save
// comes back as false for measure() to report.
bool keep(QWidget *widget, const QString &name) {
    const QString folder = qEnvironmentVariable("QUELLORA_SCREENSHOT_DIR");
    if (folder.isEmpty()) return true;
    return QDir().mkpath(folder) && widget->grab().toImage().save(folder + QStringLiteral("/contrast-") +
                                                                  name + QStringLiteral(".png"));
}

// Compares the raw text, so a caller must write an ampersand as the button holds it, "&&". Hidden
// buttons are passed over; the result is null when nothing visible matches, as can happen for a
// role that is not offered the button.
QAbstractButton *buttonNamed(const QWidget *parent, const QString &text) {
    for (QAbstractButton *button : parent->findChildren<QAbstractButton *>())
        if (button->text() == text && button->isVisible()) return button;
    return nullptr;
}

// A class with balances, marks in several bands, a learner without marks and one of another
// stream, so that every colour the tables paint is drawn.
void seedSchool() {
    const QString grade = QStringLiteral("Grade 7 (JSS)");
    const int amina =
        addLearner(QStringLiteral("ADM-001"), QStringLiteral("Amina Hassan"), grade, QStringLiteral("East"));
    const int tom =
        addLearner(QStringLiteral("ADM-002"), QStringLiteral("Tom Otieno"), grade, QStringLiteral("West"));
    const int chege =
        addLearner(QStringLiteral("ADM-003"), QStringLiteral("Chege Kamau"), grade, QStringLiteral("East"));
    addLearner(QStringLiteral("ADM-004"), QStringLiteral("Dalia Wanjiru"), grade, QStringLiteral("East"));
    // 15000 charged less 14999.99 paid leaves Amina owing 0.01, the smallest balance above zero,
    // while Tom owes his whole 20000. The other two learners have no fee rows at all.
    addFee(amina, QStringLiteral("CHARGE"), 15000);
    addFee(amina, QStringLiteral("PAYMENT"), 14999.99);
    addFee(tom, QStringLiteral("CHARGE"), 20000);
    const struct {
        int learner;
        const char *subject;
        double score;
    } marks[] = {{amina, "Mathematics", 85},
                 {amina, "English", 70},
                 {tom, "Mathematics", 55},
                 {tom, "English", 40},
                 {chege, "Kiswahili", 66}};
    // Filed by a role that records marks.
    const ActingUserScope recorder(userOfRole(QStringLiteral("Principal")));
    for (const auto &mark : marks)
        DatabaseManager::instance()->saveAssessment(assessmentMark(
            mark.learner, QString::fromLatin1(mark.subject), mark.score, QStringLiteral("Term 1"),
            QStringLiteral("End-Term Exam"), QStringLiteral("2026")));
    // The username is the one everyScreenReads() signs in with for the teacher rows, and the class
    // is the learners' grade followed by the stream East. Change either side alone and the
    // signed-in teacher no longer matches this record.
    addStaff(QStringLiteral("STF-01"), QStringLiteral("Jane Achieng"), QStringLiteral("jachieng"),
             QStringLiteral("Grade 7 (JSS) (East)"));
}

} // namespace

class ContrastTest : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<MainWindowFixture> m_fixture;
    // Names of the screens with faults in the current row. They are gathered here instead of
    // failing at once, so one bad screen does not hide those after it.
    QStringList m_faults;

    // Low contrast is logged and remembered, and the run goes on. A picture that cannot be kept
    // fails the test through QVERIFY, but that returns from this helper only; the caller carries
    // on with its next step.
    void measure(QWidget *widget, const QString &name) {
        const QList<ContrastFault> faults = contrastFaults(widget);
        if (!faults.isEmpty()) {
            // Every fault on the log; the failure message itself is cut short by the test library.
            qWarning().noquote() << QStringLiteral("== %1\n%2").arg(name, describe(faults));
            m_faults << name;
        }
        QVERIFY(keep(widget, name));
    }

    // Measures each dialog the window runs, tab by tab, and the dialogs it runs in turn.
    void measureDialogs(const QString &prefix) {
        // The prefix is captured by value because the handler outlives this call: it stays in
        // place until everyScreenReads() clears it. Both ways out return an int, as the lambda's
        // deduced return type requires.
        m_fixture->prompts.onDialog = [this, prefix](QDialog *dialog) {
            dialog->show();
            if (!QTest::qWaitForWindowExposed(dialog)) return int(QDialog::Rejected);
            // Only the dialog's own part is cleaned, since the calls bind to the bracketed
            // expression. A title such as "Fees / Balance" under "dark-teacher" gives
            // "dark-teacher-Fees_Balance", which is fit for a file name.
            const QString name =
                prefix + u'-' +
                (dialog->objectName().isEmpty() ? dialog->windowTitle() : dialog->objectName())
                    .simplified()
                    .replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
            QTabWidget *tabs = dialog->findChild<QTabWidget *>();
            // findChild() searches the whole tree below the dialog, which can include another
            // window parented to it. Tabs that belong to such a window are not this dialog's, so
            // it is then measured as a plain one.
            if (tabs && tabs->window() == dialog) {
                for (int tab = 0; tab < tabs->count(); ++tab) {
                    // Just the current tab's page is visible, so each has to be brought forward
                    // before it is measured.
                    tabs->setCurrentIndex(tab);
                    measure(dialog, name + QStringLiteral("-tab%1").arg(tab + 1));
                }
            } else {
                measure(dialog, name);
            }
            // Clicked while this dialog is still open. A dialog that the click runs through the
            // prompts enters this same handler again and is answered before the outer one returns.
            if (QAbstractButton *record =
                    dialog->findChild<QAbstractButton *>(QStringLiteral("recordProjectButton")))
                record->click();
            return int(QDialog::Rejected);
        };
    }

private slots:
    void initTestCase() { MainWindowFixture::prepareProgram(); }

    void init() {
        // The fixture must stand before any setting or learner is written. The year set below is
        // the one the seeded marks carry.
        m_fixture = std::make_unique<MainWindowFixture>();
        QVERIFY(m_fixture->ok());
        QVERIFY(DatabaseManager::instance()->setSetting(QStringLiteral("school_name"),
                                                        QStringLiteral("Mwangaza Academy")));
        QVERIFY(
            DatabaseManager::instance()->setSetting(QStringLiteral("academic_year"), QStringLiteral("2026")));
        seedSchool();
        // Qt Test uses one test object for all rows, so faults of the previous row would otherwise
        // count against this one.
        m_faults.clear();
    }

    void cleanup() {
        // Runs after a failed row too, so a dark row that stopped before switching back does not
        // leave its theme to the next.
        m_fixture.reset();
        applyLightTheme(qApp);
    }

    void everyScreenReads_data() {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QString>("role");
        for (bool dark : {false, true}) {
            QTest::newRow(qPrintable(themeName(dark) + QStringLiteral(" principal")))
                << dark << QStringLiteral("Principal");
            QTest::newRow(qPrintable(themeName(dark) + QStringLiteral(" teacher")))
                << dark << QStringLiteral("Teacher");
        }
    }

    void everyScreenReads() {
        QFETCH(bool, dark);
        QFETCH(QString, role);
        const bool teacher = role == QLatin1String("Teacher");
        // Signing in comes before the window is built, so the window is made for this role from
        // the start.
        MainWindowFixture::signIn(role,
                                  teacher ? QStringLiteral("Jane Achieng") : QStringLiteral("Grace Mwangi"),
                                  teacher ? QStringLiteral("jachieng") : QStringLiteral("gmwangi"));
        MainWindow window;
        window.resize(1366, 850);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The toggle flips the theme instead of setting it, so the row relies on starting out
        // light, which cleanup() restores.
        if (dark) window.toggleDarkLightMode();
        const QString prefix = themeName(dark) + u'-' + role.toLower();

        auto *stack = window.findChild<QStackedWidget *>(QStringLiteral("pageStack"));
        // The stack's index doubles as the page number that canAccessPage() and switchToPage()
        // take, so pages closed to the role are left out.
        for (int page = 0; page < stack->count(); ++page) {
            if (!MainWindow::canAccessPage(page, role)) continue;
            QVERIFY(window.switchToPage(page));
            // A page whose figures grow with the school shows them once read off the window.
            QTRY_COMPARE_WITH_TIMEOUT(offthewindow::running(), 0, 120000);
            // Lets the window take in and paint what arrived before its pixels are read.
            QApplication::processEvents();
            // The number is padded to two digits so the files sort in page order: page 3 for a
            // dark teacher is kept as contrast-dark-teacher-page03.png.
            measure(&window, prefix + QStringLiteral("-page%1").arg(page, 2, 10, QLatin1Char('0')));
        }

        // From here on, dialogs run by the clicks below are measured by the handler.
        measureDialogs(prefix);
        QVERIFY(window.switchToPage(1));
        // The buttons are sought on this page alone, because "Edit Selected" is asked for on the
        // assessments page as well.
        QWidget *students = stack->currentWidget();
        for (const QString &text : {QStringLiteral("+ Enroll New Student"), QStringLiteral("Edit Selected"),
                                    QStringLiteral("Import Students CSV"),
                                    QStringLiteral("Senior School Pathway"), QStringLiteral("KNEC Reg CSV")})
            if (QAbstractButton *button = buttonNamed(students, text); button && button->isEnabled())
                button->click();
        QVERIFY(window.switchToPage(2));
        QWidget *assessments = stack->currentWidget();
        for (const QString &text :
             {QStringLiteral("+ Record Assessment"), QStringLiteral("Multi-Paper / SBA Entry"),
              QStringLiteral("CBC Projects && Portfolios"), QStringLiteral("Edit Selected"),
              QStringLiteral("Class Broadsheet"), QStringLiteral("Import Marks CSV"),
              QStringLiteral("SMS Result Slips")})
            if (QAbstractButton *button = buttonNamed(assessments, text)) button->click();
        // These two are found by object name from the window itself, so the test depends on those
        // names and not on the button texts.
        window.findChild<QPushButton *>(QStringLiteral("phoneSyncButton"))->click();
        window.findChild<QPushButton *>(QStringLiteral("switchUserButton"))->click();
        if (!teacher) {
            // Built and shown directly, so it does not pass through the dialog handler and is
            // measured here by hand.
            SchoolRegistrationDialog registration(&window);
            registration.show();
            QVERIFY(QTest::qWaitForWindowExposed(&registration));
            measure(&registration, prefix + QStringLiteral("-registration"));
        }
        m_fixture->prompts.onDialog = nullptr;
        if (dark) window.toggleDarkLightMode();
        // The single verdict on contrast for the row, naming every screen that measure() put on
        // the list.
        QVERIFY2(m_faults.isEmpty(),
                 qPrintable(QStringLiteral("text below 4.5 : 1 on: ") + m_faults.join(QStringLiteral(", "))));
    }
};

QUELLORA_MAINWINDOW_TEST_MAIN(ContrastTest)
#include "tst_contrast.moc"
