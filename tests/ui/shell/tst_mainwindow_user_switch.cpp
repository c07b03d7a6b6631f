// "Switch Signed-In User" on the demonstration school: every page then shows what it shows
// the new user in a window of their own, nothing read for the one before; a teacher finds no
// learner outside her classes, and the principal after her the whole school. The narrow
// sidebar stays a column of icons through the switch.
// With QUELLORA_SCREENSHOT_DIR set the sidebar's pictures are kept there for a look.

#include "MainWindowTestBase.h"
#include "core/academics/AcademicRecords.h"
#include "core/learners/LearnerRecords.h"
#include "core/staff/StaffRecords.h"
#include "services/exams/ExamAnalyzerEngine.h"
#include "support/OtherConnection.h"
#include "ui/pages/Page.h"
#include "ui/pages/PageIndex.h"
#include "ui/pages/exams/AiKeyConfigTab.h"
#include "ui/pages/exams/ExamAnalyzerTab.h"
#include "ui/pages/exams/ExamStudioPage.h"
#include "ui/pages/reports/VectorDocumentCanvas.h"
#include "ui/shell/MainWindow.h"
#include "ui/widgets/LongWorkRunner.h"
#include "ui/widgets/StyleKit.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSemaphore>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QTextEdit>
#include <QThread>
#include <QTimer>

using namespace quellora;
using namespace quellora::test;

namespace {

struct Account {
    const char *username;
    const char *password;
};
const Account kPrincipal{"admin", "admin123"};
const Account kTeacher{"teacher", "teacher123"};
// A teacher whose account no staff row stands for: her classes are none.
const Account kTeacherOfNoClass{"aotieno", "Mvua-2026 pass"};

// Answers the sign-in window the switch button opens with an account of the demonstration.
std::function<int(QDialog *)> signInAs(Account account) {
    return [account](QDialog *dialog) {
        dialog->findChild<QLineEdit *>(QStringLiteral("usernameEdit"))
            ->setText(QLatin1String(account.username));
        dialog->findChild<QLineEdit *>(QStringLiteral("passwordEdit"))
            ->setText(QLatin1String(account.password));
        dialog->findChild<QPushButton *>(QStringLiteral("signInButton"))->click();
        return dialog->result();
    };
}

void addModelTexts(const QAbstractItemModel *model, const QModelIndex &parent, QStringList &texts) {
    for (int row = 0; row < model->rowCount(parent); ++row)
        for (int column = 0; column < model->columnCount(parent); ++column) {
            const QModelIndex cell = model->index(row, column, parent);
            texts << cell.data(Qt::DisplayRole).toString() << cell.data(Qt::ToolTipRole).toString();
            if (column == 0 && model->hasChildren(cell)) addModelTexts(model, cell, texts);
        }
}

// The gate passes and the boarding and welfare registers are the whole school's for every role
// that opens their page; a teacher's classes do not narrow them on the desktop.
bool inSchoolWideRegister(const QObject *object) {
    for (; object; object = object->parent())
        if (object->inherits("quellora::GatePassTab") || object->inherits("quellora::CampusWelfarePage"))
            return true;
    return false;
}

enum class Registers { All, NarrowedForTeachers };

// Everything a page holds as text, shown or kept behind a tab: labels, buttons, fields, the
// choices of every list and the cells of every table, and the learners its document canvas
// paints.
QStringList textsOf(const QWidget *root, Registers registers) {
    QStringList texts;
    for (const QObject *object : root->findChildren<QObject *>()) {
        if (registers == Registers::NarrowedForTeachers && inSchoolWideRegister(object)) continue;
        if (const auto *label = qobject_cast<const QLabel *>(object))
            texts << label->text() << label->toolTip();
        else if (const auto *button = qobject_cast<const QAbstractButton *>(object))
            texts << button->text() << button->toolTip();
        else if (const auto *line = qobject_cast<const QLineEdit *>(object))
            texts << line->text();
        else if (const auto *plain = qobject_cast<const QPlainTextEdit *>(object))
            texts << plain->toPlainText();
        else if (const auto *rich = qobject_cast<const QTextEdit *>(object))
            texts << rich->toPlainText();
        else if (const auto *combo = qobject_cast<const QComboBox *>(object))
            addModelTexts(combo->model(), combo->rootModelIndex(), texts);
        else if (const auto *view = qobject_cast<const QAbstractItemView *>(object); view && view->model())
            addModelTexts(view->model(), view->rootIndex(), texts);
        else if (const auto *canvas = qobject_cast<const VectorDocumentCanvas *>(object)) {
            texts << canvas->learner().full_name << canvas->learner().admission_no;
            for (const StudentRecord &learner : canvas->learners())
                texts << learner.full_name << learner.admission_no;
        }
    }
    return texts;
}

// The admission numbers of the learners a page names, by number or by name.
QSet<QString> learnersNamed(const QWidget *page, const QList<StudentRecord> &school,
                            Registers registers = Registers::All) {
    const QString all = textsOf(page, registers).join(QLatin1Char('\n'));
    QSet<QString> named;
    for (const StudentRecord &learner : school)
        if (all.contains(learner.admission_no) || all.contains(learner.full_name))
            named.insert(learner.admission_no);
    return named;
}

// Shows a page as the user would open it, and each of its tabs in turn so that every one has
// read; ends on the page's first tab.
void showWhole(MainWindow &window, int pageIndex) {
    QVERIFY(window.switchToPage(pageIndex));
    Page *page = window.pageAt(pageIndex);
    if (auto *tabs = page->findChild<QTabWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        for (int tab = tabs->count() - 1; tab >= 0; --tab) {
            tabs->setCurrentIndex(tab);
            QApplication::processEvents();
        }
    }
    QApplication::processEvents();
}

// The choice each list of a page stands on, in the order the page built them.
QStringList choicesOf(const QWidget *page) {
    QStringList choices;
    for (const QComboBox *combo : page->findChildren<QComboBox *>())
        choices << combo->objectName() + QLatin1Char('=') + combo->currentText();
    return choices;
}

// The window at a laptop's size, on screen; false when it never showed.
bool openOnScreen(MainWindow &window) {
    window.resize(1366, 768);
    window.show();
    return QTest::qWaitForWindowExposed(&window);
}

QList<int> pagesOpenTo(const QString &role) {
    QList<int> pages;
    for (int page = 0; page < PageCount; ++page)
        if (MainWindow::canAccessPage(page, role)) pages << page;
    return pages;
}

QSet<QString> admissionNumbers(const QList<LearnerAnalysis> &learners) {
    QSet<QString> numbers;
    for (const LearnerAnalysis &learner : learners)
        numbers.insert(learner.admissionNo);
    return numbers;
}

QSet<QString> admissionNumbers(const QList<StudentRecord> &learners) {
    QSet<QString> numbers;
    for (const StudentRecord &learner : learners)
        numbers.insert(learner.admission_no);
    return numbers;
}

QString listed(const QSet<QString> &numbers) {
    QStringList sorted(numbers.cbegin(), numbers.cend());
    sorted.sort();
    return sorted.join(QStringLiteral(", "));
}

} // namespace

class MainWindowUserSwitchTest : public MainWindowTestBase {
    Q_OBJECT

    QList<StudentRecord> m_register;
    // The teacher's learners: those of her classes.
    QSet<QString> m_teachersLearners;
    // The learners whose marks she may list: her homeroom's and those of the subjects she
    // teaches, in any class.
    QSet<QString> m_teachersMarks;
    QString m_teachersHomeroom;

protected:
    void afterFixtureReady() override {
        DatabaseManager *db = DatabaseManager::instance();
        db->seedDemoData();
        m_register = db->fetchStudents(QString(), QString(), QString()).value();
        UserRecord teacher;
        QVERIFY(db->authenticateUser(QLatin1String(kTeacher.username), QLatin1String(kTeacher.password),
                                     &teacher));
        m_teachersLearners = admissionNumbers(
            db->fetchStudentsForUser(teacher, QString(), QString(), QString(), QString()).value());
        m_teachersHomeroom = db->resolveTeacherScope(teacher).value().grade_level;
        m_teachersMarks.clear();
        for (const AssessmentRecord &mark :
             db->fetchAssessmentsForUser(teacher, QString(), QString(), 0).value())
            m_teachersMarks.insert(mark.admission_no);
        // Both sides of her classes must hold someone for the checks below to tell anything.
        QVERIFY(!m_teachersLearners.isEmpty());
        QVERIFY(m_teachersLearners.size() < m_register.size());
        UserRecord principal;
        QVERIFY(db->authenticateUser(QLatin1String(kPrincipal.username), QLatin1String(kPrincipal.password),
                                     &principal));
        db->setCurrentUser(principal);
    }

    void afterFixtureGone() override { applyLightTheme(qApp); }

    // The learners a page names that the teacher may not see there: the marks register lists
    // marks by her subjects too, every other page her classes' learners alone.
    QSet<QString> outsideTheTeachersScope(const QSet<QString> &named, int page = -1) const {
        QSet<QString> outside = named;
        outside.subtract(page == AssessmentsPageIndex ? m_teachersLearners + m_teachersMarks
                                                      : m_teachersLearners);
        return outside;
    }

    void switchTo(MainWindow &window, Account account) {
        m_fixture->prompts.onDialog = signInAs(account);
        window.findChild<QPushButton *>(QStringLiteral("switchUserButton"))->click();
        m_fixture->prompts.onDialog = nullptr;
        QCOMPARE(DatabaseManager::instance()->currentUser().username, QLatin1String(account.username));
        QApplication::processEvents();
    }

private slots:
    // The principal has every page of the teacher's read and the exam studio showing the
    // whole school's analysis when the teacher signs in.
    void teacherAfterThePrincipalSeesHerClassesOnly() {
        const QList<int> teacherPages = pagesOpenTo(QStringLiteral("Teacher"));
        MainWindow window;
        QVERIFY(openOnScreen(window));
        for (int page : teacherPages)
            showWhole(window, page);
        // Choices the principal makes for herself: the week of a class not the teacher's, one
        // teacher's timetable, another account's AI keys.
        QVERIFY(window.switchToPage(TimetablePageIndex));
        auto *weekOf =
            window.pageAt(TimetablePageIndex)->findChild<QComboBox *>(QStringLiteral("classFilter"));
        const int otherClass = weekOf->findText(m_teachersHomeroom) == 0 ? 1 : 0;
        weekOf->setCurrentIndex(otherClass);
        auto *teacherView =
            window.pageAt(TimetablePageIndex)->findChild<QComboBox *>(QStringLiteral("teacherFilter"));
        teacherView->setCurrentIndex(teacherView->count() - 1);
        showWhole(window, ExamStudioPageIndex);
        auto *studio = qobject_cast<ExamStudioPage *>(window.pageAt(ExamStudioPageIndex));
        QVERIFY(studio);
        auto *account = studio->aiKeys()->findChild<QComboBox *>(QStringLiteral("aiAccountCombo"));
        QVERIFY(account->findData(QStringLiteral("ochieng")) > 0);
        account->setCurrentIndex(account->findData(QStringLiteral("ochieng")));
        const QSet<QString> analysedForPrincipal = admissionNumbers(studio->analyzer()->analysis().learners);
        QVERIFY2(!outsideTheTeachersScope(analysedForPrincipal).isEmpty(),
                 "the principal's analysis holds learners outside the teacher's classes");

        switchTo(window, kTeacher);

        // Before the teacher opens the exam studio: the principal's analysis is gone from it,
        // cards, tables and all.
        QVERIFY(studio->analyzer()->analysis().learners.isEmpty());
        QCOMPARE(listed(learnersNamed(studio, m_register)), QString());

        // Each page she may open names what it names in a window of her own, and none names a
        // learner outside her classes.
        QMap<int, QSet<QString>> afterSwitch, narrowedAfterSwitch;
        QMap<int, QStringList> choicesAfterSwitch;
        for (int page : teacherPages) {
            showWhole(window, page);
            choicesAfterSwitch.insert(page, choicesOf(window.pageAt(page)));
            afterSwitch.insert(page, learnersNamed(window.pageAt(page), m_register));
            narrowedAfterSwitch.insert(
                page, learnersNamed(window.pageAt(page), m_register, Registers::NarrowedForTeachers));
        }
        window.hide();
        MainWindow own;
        QVERIFY(openOnScreen(own));
        for (int page : teacherPages) {
            showWhole(own, page);
            const QSet<QString> inOwnWindow = learnersNamed(own.pageAt(page), m_register);
            const QString where = QStringLiteral("page %1: ").arg(page);
            QVERIFY2(afterSwitch.value(page) == inOwnWindow,
                     qPrintable(where + QStringLiteral("after the switch %1; in her own window %2")
                                            .arg(listed(afterSwitch.value(page)), listed(inOwnWindow))));
            const QSet<QString> outside = outsideTheTeachersScope(narrowedAfterSwitch.value(page), page);
            QVERIFY2(outside.isEmpty(), qPrintable(where + listed(outside)));
            // Where a page chose for the user (her own class's week, her own AI account), it
            // chose for her.
            const QStringList ownChoices = choicesOf(own.pageAt(page));
            QVERIFY2(choicesAfterSwitch.value(page) == ownChoices,
                     qPrintable(where + choicesAfterSwitch.value(page).join(QStringLiteral(", ")) +
                                QStringLiteral(" instead of ") + ownChoices.join(QStringLiteral(", "))));
        }
        QVERIFY(!afterSwitch.value(ExamStudioPageIndex).isEmpty());
    }

    // A desk whose account is switched off at another desk writes nothing more under it: its
    // next write stores nothing, and the desk is signed out with the sign-in window saying why,
    // its username empty for whoever signs in next.
    void switchedOffAtAnotherDeskSignsTheDeskOut() {
        MainWindow window;
        QVERIFY(openOnScreen(window));
        switchTo(window, kTeacher);
        {
            OtherConnection otherDesk(m_fixture->folder() + QStringLiteral("/school.sqlite3"));
            QVERIFY(otherDesk.ok());
            QVERIFY(otherDesk.exec(QStringLiteral("UPDATE users SET active = 0 WHERE username = 'teacher'")));
        }
        QString shownReason = QStringLiteral("<no sign-in window>");
        QString offeredName;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            shownReason = dialog->findChild<QLabel *>(QStringLiteral("errorLabel"))->text();
            offeredName = dialog->findChild<QLineEdit *>(QStringLiteral("usernameEdit"))->text();
            return signInAs(kPrincipal)(dialog);
        };

        QVERIFY(
            !DatabaseManager::instance()->setSetting(QStringLiteral("school_motto"), QStringLiteral("Mine")));
        // Nor does it read anything more under the account.
        QVERIFY(!DatabaseManager::instance()->getSetting(QStringLiteral("school_motto")).ok());
        // The desk is signed out once the refused write has given its own answer.
        QApplication::processEvents();
        m_fixture->prompts.onDialog = nullptr;
        QCOMPARE(DatabaseManager::instance()->getSetting(QStringLiteral("school_motto")).value() ==
                     QLatin1String("Mine"),
                 false);
        QCOMPARE(shownReason,
                 QStringLiteral("Your user account was disabled at another desk, so nothing more is "
                                "saved under it: you have been signed out."));
        QCOMPARE(offeredName, QString());
        QCOMPARE(DatabaseManager::instance()->currentUser().username, QLatin1String(kPrincipal.username));
        QVERIFY(
            DatabaseManager::instance()->setSetting(QStringLiteral("school_motto"), QStringLiteral("Ours")));
    }

    // A desk's session ends with any change of its account at another desk, changed back or
    // not, and the desk learns it at its next action of any kind or, idle, from the window's
    // timer within seconds: it shows, exports and saves nothing more and is signed out saying
    // why. The timer is driven by its own signal; the test waits on nothing.
    void deskSignedOutAtItsNextActionOrIdle_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QStringList>("changes");
        QTest::addColumn<QString>("reason");
        const QString signedOut = QStringLiteral(
            ", so nothing more is saved under that session: you have been signed out. Sign in again.");
        const QString offAndOnAgain =
            QStringLiteral("Your user account was switched off at another desk since you signed in and "
                           "switched on again") +
            signedOut;
        const QString roleAsItWas =
            QStringLiteral(
                "Your role was changed at another desk since you signed in and is Teacher again, as "
                "it was") +
            signedOut;
        const QStringList offAndOn{QStringLiteral("UPDATE users SET active = 0 WHERE username = 'teacher'"),
                                   QStringLiteral("UPDATE users SET active = 1 WHERE username = 'teacher'")};
        const QStringList roleAndBack{
            QStringLiteral("UPDATE users SET role = 'Bursar' WHERE username = 'teacher'"),
            QStringLiteral("UPDATE users SET role = 'Teacher' WHERE username = 'teacher'")};
        QTest::newRow("idle, disabled and enabled") << QStringLiteral("idle") << offAndOn << offAndOnAgain;
        QTest::newRow("idle, role changed and back") << QStringLiteral("idle") << roleAndBack << roleAsItWas;
        QTest::newRow("page switch, disabled and enabled")
            << QStringLiteral("page") << offAndOn << offAndOnAgain;
        QTest::newRow("export, role changed and back")
            << QStringLiteral("export") << roleAndBack << roleAsItWas;
    }
    void deskSignedOutAtItsNextActionOrIdle() {
        QFETCH(QString, action);
        QFETCH(QStringList, changes);
        QFETCH(QString, reason);
        MainWindow window;
        QVERIFY(openOnScreen(window));
        switchTo(window, kTeacher);
        auto *timer = window.findChild<QTimer *>(QStringLiteral("deskSessionTimer"));
        QVERIFY(timer);
        QVERIFY(timer->isActive());
        QVERIFY(timer->interval() <= 5000);
        QVERIFY(window.switchToPage(StudentsPageIndex));
        QApplication::processEvents();
        {
            OtherConnection otherDesk(m_fixture->folder() + QStringLiteral("/school.sqlite3"));
            QVERIFY(otherDesk.ok());
            for (const QString &change : changes)
                QVERIFY(otherDesk.exec(change));
        }
        QString shownReason = QStringLiteral("<no sign-in window>");
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            shownReason = dialog->findChild<QLabel *>(QStringLiteral("errorLabel"))->text();
            return signInAs(kPrincipal)(dialog);
        };
        const QString exported = m_fixture->folder() + QStringLiteral("/learners.csv");
        if (action == QLatin1String("idle")) {
            QVERIFY(QMetaObject::invokeMethod(timer, "timeout"));
        } else if (action == QLatin1String("page")) {
            QVERIFY(!window.switchToPage(AssessmentsPageIndex));
        } else {
            m_fixture->prompts.fileNames.enqueue(exported);
            QPushButton *exportButton = nullptr;
            for (QPushButton *button : window.pageAt(StudentsPageIndex)->findChildren<QPushButton *>())
                if (button->text() == QLatin1String("Export Student CSV")) exportButton = button;
            QVERIFY(exportButton);
            exportButton->click();
        }
        // The desk is signed out once the action's own answer has been given.
        QApplication::processEvents();
        m_fixture->prompts.onDialog = nullptr;
        QCOMPARE(shownReason, reason);
        QVERIFY(!QFile::exists(exported));
        QCOMPARE(DatabaseManager::instance()->currentUser().username, QLatin1String(kPrincipal.username));
        QCOMPARE(DatabaseManager::instance()->checkDeskSession(), QString());
    }

    // A desk signed out while a long part runs (a closing, a backup) opens its sign-in window only
    // once the part has ended: the part's progress window holds every other window's keys, and a
    // sign-in window opened under it would take none.
    void deskSignedOutDuringALongPartWaitsForItsEnd() {
        MainWindow window;
        QVERIFY(openOnScreen(window));
        switchTo(window, kTeacher);
        auto *timer = window.findChild<QTimer *>(QStringLiteral("deskSessionTimer"));
        QVERIFY(timer);
        {
            OtherConnection otherDesk(m_fixture->folder() + QStringLiteral("/school.sqlite3"));
            QVERIFY(otherDesk.ok());
            QVERIFY(otherDesk.exec(QStringLiteral("UPDATE users SET active = 0 WHERE username = 'teacher'")));
            QVERIFY(otherDesk.exec(QStringLiteral("UPDATE users SET active = 1 WHERE username = 'teacher'")));
        }
        bool partDone = false;
        bool openedDuringThePart = false;
        int signIns = 0;
        m_fixture->prompts.onDialog = [&](QDialog *dialog) {
            ++signIns;
            openedDuringThePart = openedDuringThePart || !partDone;
            return signInAs(kPrincipal)(dialog);
        };
        QSemaphore checked;
        QTimer::singleShot(0, &window, [&] {
            QMetaObject::invokeMethod(timer, "timeout");
            checked.release();
        });
        {
            const LongWorkRunner running(&window, QStringLiteral("Closing the Period"),
                                         QStringLiteral("Closing"));
            running.work().run([&] {
                checked.acquire();
                // Time for the sign-out queued meanwhile to have opened its window, were it not held.
                QThread::msleep(200);
            });
            partDone = true;
        }
        QTRY_COMPARE(signIns, 1);
        m_fixture->prompts.onDialog = nullptr;
        QVERIFY(!openedDuringThePart);
        QCOMPARE(DatabaseManager::instance()->currentUser().username, QLatin1String(kPrincipal.username));
    }

    // A teacher of no class after the principal: the report studio shows no learner's document,
    // the exam studio no analysis, no page any learner.
    void teacherOfNoClassSeesNoLearner() {
        StaffRecord amina;
        amina.full_name = QStringLiteral("Amina Otieno");
        amina.network_username = QLatin1String(kTeacherOfNoClass.username);
        QString username;
        QVERIFY(makeLoginAsHead(amina, QLatin1String(kTeacherOfNoClass.password), &username));
        QCOMPARE(username, QLatin1String(kTeacherOfNoClass.username));
        const QList<int> teacherPages = pagesOpenTo(QStringLiteral("Teacher"));
        MainWindow window;
        QVERIFY(openOnScreen(window));
        for (int page : teacherPages)
            showWhole(window, page);
        QVERIFY(!learnersNamed(window.pageAt(ReportStudioPageIndex), m_register).isEmpty());

        switchTo(window, kTeacherOfNoClass);
        for (int page : teacherPages) {
            showWhole(window, page);
            const QSet<QString> named =
                learnersNamed(window.pageAt(page), m_register, Registers::NarrowedForTeachers);
            QVERIFY2(named.isEmpty(), qPrintable(QStringLiteral("page %1: %2").arg(page).arg(listed(named))));
        }
    }

    // The other way round: the teacher's two-learner analysis does not stand for the whole school
    // once the principal signs in after her.
    void principalAfterTheTeacherSeesTheWholeSchool() {
        DatabaseManager *db = DatabaseManager::instance();
        MainWindow window;
        QVERIFY(openOnScreen(window));
        switchTo(window, kTeacher);
        showWhole(window, ExamStudioPageIndex);
        auto *studio = qobject_cast<ExamStudioPage *>(window.pageAt(ExamStudioPageIndex));
        QVERIFY(studio);
        const QSet<QString> analysedForTeacher = admissionNumbers(studio->analyzer()->analysis().learners);
        QVERIFY(!analysedForTeacher.isEmpty());
        QVERIFY(outsideTheTeachersScope(analysedForTeacher).isEmpty());

        switchTo(window, kPrincipal);
        showWhole(window, ExamStudioPageIndex);
        auto *classes = studio->findChild<QComboBox *>(QStringLiteral("examClassCombo"));
        QCOMPARE(classes->currentText(), QStringLiteral("All Classes / Whole School"));
        const Fetched<ExamAnalysisResult> read = ExamAnalyzerEngine::instance()->analyzeExamResults(
            QString(), studio->analyzer()->currentTerm(), 75);
        QVERIFY2(read.ok(), qPrintable(read.why()));
        const ExamAnalysisResult &wholeSchool = read.value();
        QCOMPARE(listed(admissionNumbers(studio->analyzer()->analysis().learners)),
                 listed(admissionNumbers(wholeSchool.learners)));
        QVERIFY(!outsideTheTeachersScope(admissionNumbers(wholeSchool.learners)).isEmpty());
        QCOMPARE(db->currentUser().role, QStringLiteral("Principal"));
    }

    // The narrow sidebar after a switch: no section title squeezed into it, and every group the
    // new user may open shows its icon alone, inside the column.
    void narrowSidebarStaysIconsAfterASwitch_data() {
        QTest::addColumn<bool>("dark");
        QTest::newRow("light") << false;
        QTest::newRow("dark") << true;
    }

    void narrowSidebarStaysIconsAfterASwitch() {
        QFETCH(bool, dark);
        MainWindow window;
        QVERIFY(openOnScreen(window));
        if (dark) window.toggleDarkLightMode();
        window.findChild<QPushButton *>(QStringLiteral("collapseButton"))->click();
        QVERIFY(window.isSidebarCollapsed());

        switchTo(window, kTeacher);
        QApplication::processEvents();

        for (const auto &[title, header] : window.sectionHeaderLabels())
            QVERIFY2(!header->isVisible(), qPrintable(title));
        const auto *sidebar = window.findChild<QWidget *>(QStringLiteral("SidebarFrame"));
        const auto *scroll = sidebar->findChild<QScrollArea *>();
        const QRect column = scroll->viewport()->rect();
        int shown = 0;
        for (const NavGroupItem &group : window.navigationGroups()) {
            QCOMPARE(group.button->isVisible(),
                     MainWindow::canAccessPage(group.id, QStringLiteral("Teacher")));
            if (!group.button->isVisible()) continue;
            ++shown;
            QVERIFY2(group.iconLabel->isVisible(), qPrintable(group.title));
            for (const QLabel *label : {group.titleLabel, group.shortcutBadge, group.chevronLabel})
                QVERIFY2(!label || !label->isVisible(), qPrintable(group.title));
            QVERIFY2(!group.subMenu->isVisible(), qPrintable(group.title));
            // The icon sits whole inside the column the sidebar shows, not scrolled out of it.
            const QRect icon(group.iconLabel->mapTo(scroll->viewport(), QPoint(0, 0)),
                             group.iconLabel->size());
            QVERIFY2(column.left() <= icon.left() && icon.right() <= column.right(),
                     qPrintable(group.title + QStringLiteral(": icon at %1..%2 of %3")
                                                  .arg(icon.left())
                                                  .arg(icon.right())
                                                  .arg(column.width())));
        }
        QVERIFY(shown > 0);

        const QString folder = qEnvironmentVariable("QUELLORA_SCREENSHOT_DIR");
        if (!folder.isEmpty()) {
            QVERIFY(QDir().mkpath(folder));
            QVERIFY(window.grab().toImage().save(
                QStringLiteral("%1/narrow-sidebar-after-switch-%2.png")
                    .arg(folder, dark ? QStringLiteral("dark") : QStringLiteral("light"))));
        }
        if (dark) window.toggleDarkLightMode();
    }
};

QUELLORA_MAINWINDOW_TEST_MAIN(MainWindowUserSwitchTest)
#include "tst_mainwindow_user_switch.moc"
