/*
 * Drives the school registration dialog through its own widgets and checks what it shows, where
 * the focus goes and what reaches the database. Tests fill a form, submit it by mouse, by key or
 * by a direct click, then read the error label, the recorded prompts, the settings, the accounts
 * and the signed-in user. A scratch database and scripted prompts are made anew around each test,
 * because the database manager and its current user are shared by the whole process. The clock is
 * pinned for the entire run, and tests that switch to the dark theme put the light one back.
 */
#include "RegistrationForm.h"
#include "core/audit/AuditLogRecord.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/util/Clock.h"
#include "support/ScriptedPrompts.h"
#include "support/TestDatabase.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/ThemeTokens.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <memory>

using namespace quellora;
using namespace quellora::test;

namespace {

// The year has to agree with the academic year "2027" that a registration is expected to store.
const QDateTime kNow(QDate(2027, 2, 3), QTime(8, 30, 0), Qt::LocalTime);

// Finds the label by object name, hidden or not. The dialog must own it from the start, since
// tests ask whether it is hidden before any error has come up.
QLabel *errorOf(const QDialog &dialog) {
    return dialog.findChild<QLabel *>(QStringLiteral("errorLabel"));
}

// Builds the expected line from the registry, so a change to a curriculum's description or
// currency needs no change here. Passing the texts to one arg() call fills the places in a single
// pass, so a percent sign inside a description is not taken for another place.
QString summaryLine(const QString &id) {
    const CurriculumDefinition c = CurriculumRegistry::instance()->findCurriculum(id);
    return QStringLiteral("<b>%1 %2:</b> %3 &bull; <b>Grading:</b> %4 (%5)")
        .arg(c.flag, c.name, c.description, c.gradingScaleName, c.currencyCode);
}

// Kept in QUELLORA_SCREENSHOT_DIR for a look when it is set, named by what it shows, its size and
// its theme; false when it could not be kept.
bool keepPicture(const QImage &image, const QString &what, QSize size, bool dark) {
    const QString folder = qEnvironmentVariable("QUELLORA_SCREENSHOT_DIR");
    // For example, "first-run" at 740 by 660 in the dark theme becomes
    // "/first-run-740x660-dark.png"; the light theme adds nothing to the name.
    const QString name = QStringLiteral("/%1-%2x%3%4.png")
                             .arg(what)
                             .arg(size.width())
                             .arg(size.height())
                             .arg(dark ? QStringLiteral("-dark") : QString());
    // With no folder set this is true at once and nothing is created. Otherwise the folder is made
    // first, because saving an image does not create missing folders.
    return folder.isEmpty() || (QDir().mkpath(folder) && image.save(folder + name));
}

int count(const QSqlDatabase &db, const QString &sql) {
    return scalar(db, sql).toInt();
}

} // namespace

// Qt Test runs the private slots in order of declaration. A slot ending in _data supplies the rows
// for the slot named without it, and init() and cleanup() surround each row, so no row sees what
// an earlier one stored.
class SchoolRegistrationDialogTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        setApplicationIdentity();
        applyLightTheme(qApp);
        Clock::pin(kNow);
    }
    void cleanupTestCase() { Clock::unpin(); }

    // The scratch database comes first, as the last line already works through the database
    // manager. That line clears the user a previous registration signed in, which would otherwise
    // still be there when a test checks who is signed in.
    void init() {
        m_scratch = std::make_unique<ScratchDatabase>();
        QVERIFY(m_scratch->ok());
        m_prompts = std::make_unique<ScriptedPrompts>();
        DatabaseManager::instance()->setCurrentUser(UserRecord());
    }
    // Released here rather than left for init() to replace: assigning a new object to a unique_ptr
    // builds the new one before the old one is destroyed, so two would exist for a moment.
    void cleanup() {
        m_prompts.reset();
        m_scratch.reset();
    }

    void opensWithTheSchoolStillToFill() {
        SchoolRegistrationDialog dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Register Your School"));
        QCOMPARE(formEdit(dialog, "campusEdit")->text(), QStringLiteral("Main Campus"));
        QCOMPARE(formEdit(dialog, "adminUsernameEdit")->text(), QStringLiteral("admin"));
        QCOMPARE(formEdit(dialog, "passwordEdit")->echoMode(), QLineEdit::Password);
        QCOMPARE(formEdit(dialog, "confirmPasswordEdit")->echoMode(), QLineEdit::Password);
        QVERIFY(errorOf(dialog)->isHidden());
        // The doubled ampersand shows as a single one; alone it would mark the next character as
        // the button's shortcut.
        QCOMPARE(formButton(dialog, "submitButton")->text(), QStringLiteral("Register && Continue →"));
        QCOMPARE(formButton(dialog, "cancelButton")->text(), QStringLiteral("Cancel"));

        const QList<CurriculumDefinition> catalogue = CurriculumRegistry::instance()->curricula();
        MultiSelectComboBox *curricula = curriculaOf(dialog);
        QCOMPARE(curricula->count(), catalogue.size());
        // The rows follow the registry's order. The text is for reading, while the id kept as item
        // data is what selecting and storing go by, so both are checked on each row.
        for (int row = 0; row < catalogue.size(); ++row) {
            const CurriculumDefinition &c = catalogue.at(row);
            QCOMPARE(curricula->itemText(row), QStringLiteral("%1  %2 (%3)").arg(c.flag, c.name, c.region));
            QCOMPARE(curricula->itemData(row).toString(), c.id);
        }
        QCOMPARE(curricula->selectedData(), QStringList{QStringLiteral("kenyan_cbc")});
        QCOMPARE(dialog.findChild<QLabel *>(QStringLiteral("curriculaSummaryLabel"))->text(),
                 summaryLine(QStringLiteral("kenyan_cbc")));

        auto *type = dialog.findChild<QComboBox *>(QStringLiteral("schoolTypeCombo"));
        QCOMPARE(type->count(), 5);
        QCOMPARE(type->currentText(), QStringLiteral("Day School (Primary & JSS)"));

        // Exactly the six required captions carry the red asterisk, and only it: one marker each.
        QStringList required;
        // Required captions are found by the colour of their marker in the rich text. The part
        // before the first tag is kept, so a caption followed by its coloured marker gives
        // "Password " with the blank at the end, as in the expected list.
        for (const QLabel *label : dialog.findChildren<QLabel *>()) {
            if (!label->text().contains(QLatin1String("color:#ef4444"))) continue;
            required << label->text().section(u'<', 0, 0);
            QCOMPARE(label->text().count(u'*'), 1);
        }
        // Sorting frees the comparison from the order of the widgets in the dialog, so the
        // expected captions have to be listed in sorted order as well.
        required.sort();
        QCOMPARE(required,
                 (QStringList{QStringLiteral("Administrator Username "), QStringLiteral("Confirm Password "),
                              QStringLiteral("Curricula Offered (Select One or More) "),
                              QStringLiteral("Official School Name "), QStringLiteral("Password "),
                              QStringLiteral("Principal / Administrator Full Name ")}));
    }

    // Covers the label with nothing ticked and with several ticked; the single default curriculum
    // is checked as the dialog opens. Nothing is submitted, so the text has to change with the
    // selection itself.
    void curriculaSummaryFollowsTheTicks() {
        SchoolRegistrationDialog dialog;
        auto *summary = dialog.findChild<QLabel *>(QStringLiteral("curriculaSummaryLabel"));
        MultiSelectComboBox *curricula = curriculaOf(dialog);

        curricula->clearSelection();
        QCOMPARE(summary->text(), QStringLiteral("<b>No curriculum selected:</b> Please select at least one "
                                                 "curriculum offered at your school."));

        curricula->setSelectedData({QStringLiteral("kenyan_cbc"), QStringLiteral("british_cambridge")});
        // Two ticked curricula give three lines: the heading with the number of curricula, then
        // one line for each.
        const QStringList lines = summary->text().split(QStringLiteral("<br/>"));
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0),
                 QStringLiteral("<b>Multi-Curriculum School Mode (2 curricula active):</b> Classes, "
                                "subjects, exams, and report cards adapt to each student's "
                                "curriculum."));
        QCOMPARE(lines.at(1), summaryLine(QStringLiteral("kenyan_cbc")));
        QCOMPARE(lines.at(2), summaryLine(QStringLiteral("british_cambridge")));
    }

    // Each row also breaks every later check: only the first failure may be reported.
    void validationStopsAtTheFirstProblem_data() {
        // The first seven columns are typed into the form; the last two are the message and the
        // object name of the field expected to hold the focus. The rows run in the order of the
        // dialog's checks: name, curricula, e-mail, principal, username, password, confirmation.
        QTest::addColumn<QString>("school");
        QTest::addColumn<QStringList>("curricula");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("principal");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("confirmation");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        const QStringList cbc{QStringLiteral("kenyan_cbc")};
        const QString good = QStringLiteral("Mvua 2027!");
        // Three blanks have to count as no name, so a test for an empty string alone would not be
        // enough.
        QTest::newRow("school name of blanks")
            << QStringLiteral("   ") << QStringList() << QStringLiteral("bad") << QString() << QString()
            << QStringLiteral("short") << QStringLiteral("other")
            << QStringLiteral("Please enter your school's official name.")
            << QStringLiteral("schoolNameEdit");
        QTest::newRow("no curriculum")
            << QStringLiteral("Mwangaza") << QStringList() << QStringLiteral("bad") << QString() << QString()
            << QStringLiteral("short") << QStringLiteral("other")
            << QStringLiteral("Please select at least one curriculum offered at your school.")
            << QStringLiteral("curriculaCombo");
        // This address has full stops but no at-sign, and the next row has the reverse. Together
        // they show that both characters are asked for.
        QTest::newRow("e-mail without at-sign")
            << QStringLiteral("Mwangaza") << cbc << QStringLiteral("office.mwangaza.example") << QString()
            << QString() << QStringLiteral("short") << QStringLiteral("other")
            << QStringLiteral("Please enter a valid school email address.") << QStringLiteral("emailEdit");
        QTest::newRow("e-mail without full stop")
            << QStringLiteral("Mwangaza") << cbc << QStringLiteral("office@mwangaza") << QString()
            << QString() << QStringLiteral("short") << QStringLiteral("other")
            << QStringLiteral("Please enter a valid school email address.") << QStringLiteral("emailEdit");
        // The e-mail is optional: left empty, it lets the check move on to the principal, whose
        // two blanks count as missing.
        QTest::newRow("no principal, empty e-mail passes")
            << QStringLiteral("Mwangaza") << cbc << QString() << QStringLiteral("  ") << QString()
            << QStringLiteral("short") << QStringLiteral("other")
            << QStringLiteral("Please enter the Principal or Administrator full name.")
            << QStringLiteral("principalNameEdit");
        // The shortest sort of address, with one letter in each part, is accepted here, so the
        // complaint is about the username of blanks.
        QTest::newRow("username cleared")
            << QStringLiteral("Mwangaza") << cbc << QStringLiteral("x@y.z") << QStringLiteral("Dr. Kamau")
            << QStringLiteral("   ") << QStringLiteral("short") << QStringLiteral("other")
            << QStringLiteral("Please enter an administrator username.")
            << QStringLiteral("adminUsernameEdit");
        // "Mvua 27" has seven characters with its blank counted, one below the least allowed. The
        // differing confirmation must not be reported yet.
        QTest::newRow("seven characters")
            << QStringLiteral("Mwangaza") << cbc << QString() << QStringLiteral("Dr. Kamau")
            << QStringLiteral("admin") << QStringLiteral("Mvua 27") << QStringLiteral("other")
            << QStringLiteral("Please choose a strong password with at least 8 characters.")
            << QStringLiteral("passwordEdit");
        // Every school shares the default staff password: whoever knows it would own the principal.
        QTest::newRow("the default staff password")
            << QStringLiteral("Mwangaza") << cbc << QString() << QStringLiteral("Dr. Kamau")
            << QStringLiteral("admin") << QStringLiteral("plimbow804") << QStringLiteral("plimbow804")
            << QStringLiteral("The new password cannot be the default staff password.")
            << QStringLiteral("passwordEdit");
        // The principal's password is their own: not blanks, not the username, not one the
        // program's guide publishes.
        QTest::newRow("eight blanks")
            << QStringLiteral("Mwangaza") << cbc << QString() << QStringLiteral("Dr. Kamau")
            << QStringLiteral("admin") << QStringLiteral("        ") << QStringLiteral("        ")
            << QStringLiteral("The principal's password cannot be made of blanks only.")
            << QStringLiteral("passwordEdit");
        // The password differs from the username in capitals alone, so the comparison has to
        // ignore case. It has ten characters and matches its confirmation, which leaves the
        // username rule as the one to refuse it.
        QTest::newRow("the username")
            << QStringLiteral("Mwangaza") << cbc << QString() << QStringLiteral("Dr. Kamau")
            << QStringLiteral("wkamau2027") << QStringLiteral("WKamau2027") << QStringLiteral("WKamau2027")
            << QStringLiteral("The principal's password cannot be the username.")
            << QStringLiteral("passwordEdit");
        // Exactly eight characters, confirmed correctly and different from the username, so
        // neither the length, the username rule nor the confirmation can explain the refusal.
        QTest::newRow("a demonstration password")
            << QStringLiteral("Mwangaza") << cbc << QString() << QStringLiteral("Dr. Kamau")
            << QStringLiteral("admin") << QStringLiteral("admin123") << QStringLiteral("admin123")
            << QStringLiteral("The principal's password cannot be a demonstration or default password: those "
                              "are published. Choose a password of your own.")
            << QStringLiteral("passwordEdit");
        // A password acceptable in itself, with a confirmation that differs in its first letter's
        // case: the two fields are compared exactly, unlike password and username.
        QTest::newRow("confirmation differs in case")
            << QStringLiteral("Mwangaza") << cbc << QString() << QStringLiteral("Dr. Kamau")
            << QStringLiteral("admin") << good << QStringLiteral("mvua 2027!")
            << QStringLiteral("Passwords do not match. Please verify both password fields.")
            << QStringLiteral("confirmPasswordEdit");
    }

    void validationStopsAtTheFirstProblem() {
        QFETCH(QString, school);
        QFETCH(QStringList, curricula);
        QFETCH(QString, email);
        QFETCH(QString, principal);
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, confirmation);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        SchoolRegistrationDialog dialog;
        QVERIFY(showAndActivate(dialog));
        RegistrationForm form;
        form.school = school;
        form.curricula = curricula;
        form.email = email;
        form.principal = principal;
        form.username = username;
        form.password = password;
        form.confirmation = confirmation;
        fillRegistrationForm(dialog, form);
        // Parks the focus on a field that no row expects, so finding it on the faulty field
        // afterwards proves that the dialog moved it there.
        formEdit(dialog, "townEdit")->setFocus();

        QTest::mouseClick(formButton(dialog, "submitButton"), Qt::LeftButton);

        QVERIFY(!errorOf(dialog)->isHidden());
        QCOMPARE(errorOf(dialog)->text(), message);
        QCOMPARE(QApplication::focusWidget()->objectName(), focus);
        // The faulty field is scrolled into view, wherever the form was scrolled to, and the
        // message with it: it stands right under the field's row, not under the last card.
        auto *scroll = dialog.findChild<QScrollArea *>();
        // The form must be taller than its view; otherwise the checks on scrolling below would
        // hold without any scrolling.
        QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        // Gives a widget's rectangle in the viewport's coordinates. It moves as the form scrolls,
        // so it has to be worked out again for each check and not kept from before.
        const auto areaOf = [&](QWidget *widget) {
            return QRect(widget->mapTo(scroll->viewport(), QPoint(0, 0)), widget->size());
        };
        QWidget *field = QApplication::focusWidget();
        // The form scrolls once its layout has taken the message in.
        QTest::qWait(50);
        const auto inView = [&](QWidget *widget) {
            return scroll->viewport()->rect().contains(areaOf(widget));
        };
        // Retried for a while, because the scrolling may still be under way when the wait above
        // ends.
        QTRY_VERIFY(inView(field));
        QVERIFY(inView(errorOf(dialog)));
        const QRect shown = areaOf(errorOf(dialog));
        // The message starts no higher than the field's bottom edge and less than 40 px below it.
        // With the bottom at 300, its top may lie from 300 to 339.
        QVERIFY(shown.top() >= areaOf(field).bottom());
        QVERIFY2(shown.top() - areaOf(field).bottom() < 40, qPrintable(QString::number(shown.top())));
        QVERIFY(dialog.isVisible());
        // Rejected is also the result of a dialog that has not finished, so it is the visibility
        // checked above that shows the form stayed open.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(m_prompts->messages.isEmpty());
        // A refused form leaves no trace: no account, and no mark that the school is registered.
        QCOMPARE(DatabaseManager::instance()->checkHasUsers().value(), false);
        QVERIFY(DatabaseManager::instance()->getSetting(QStringLiteral("school_registered")).value() !=
                QLatin1String("1"));
    }

    // One form, typed into and submitted from the keys as a person would: Enter in a field moves
    // on and registers nothing (a scanner's Enter must not either); Enter on Register submits.
    // Each submission shows the next problem only, the earlier message gone, until the corrected
    // form registers.
    void enterWalksThroughTheProblemsToARegistration() {
        SchoolRegistrationDialog dialog;
        QVERIFY(showAndActivate(dialog));
        // The dialog opens with one curriculum ticked. Unticking it makes the missing curriculum
        // one of the problems met on the way.
        curriculaOf(dialog)->clearSelection();
        // Presses Enter in the field, checks that the focus moved on while the dialog and its
        // message stayed as they were, then presses Enter on Register. A check that fails in here
        // leaves the lambda alone: the test is marked as failed, but the lines after the call
        // still run.
        const auto press = [&](const char *field) {
            QLineEdit *edit = formEdit(dialog, field);
            edit->setFocus();
            // A hidden label counts as no message, whatever text it still holds, so the comparison
            // is of what a person sees.
            const QString before = errorOf(dialog)->isHidden() ? QString() : errorOf(dialog)->text();
            QTest::keyClick(edit, Qt::Key_Return);
            QVERIFY(!edit->hasFocus());
            QVERIFY(dialog.isVisible() && dialog.result() != QDialog::Accepted);
            QCOMPARE(errorOf(dialog)->isHidden() ? QString() : errorOf(dialog)->text(), before);
            QPushButton *submit = formButton(dialog, "submitButton");
            submit->setFocus(Qt::TabFocusReason);
            QTest::keyClick(submit, Qt::Key_Return);
        };
        const auto type = [&](const char *field, const QString &text) {
            QLineEdit *edit = formEdit(dialog, field);
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, text);
        };
        const auto shown = [&] { return errorOf(dialog)->isHidden() ? QString() : errorOf(dialog)->text(); };

        press("schoolNameEdit");
        QCOMPARE(shown(), QStringLiteral("Please enter your school's official name."));
        type("schoolNameEdit", QStringLiteral("Mwangaza Academy"));
        // The first message has to survive the Enter in the field and give way at the submission,
        // when the next problem takes its place.
        press("schoolNameEdit");
        QCOMPARE(shown(), QStringLiteral("Please select at least one curriculum offered at your school."));
        QCOMPARE(QApplication::focusWidget(), curriculaOf(dialog));
        curriculaOf(dialog)->setSelectedData({QStringLiteral("kenyan_cbc")});
        type("emailEdit", QStringLiteral("office"));
        press("emailEdit");
        QCOMPARE(shown(), QStringLiteral("Please enter a valid school email address."));
        type("emailEdit", QStringLiteral("office@mwangaza.example"));
        press("emailEdit");
        QCOMPARE(shown(), QStringLiteral("Please enter the Principal or Administrator full name."));
        type("principalNameEdit", QStringLiteral("Dr. Wanjiru Kamau"));
        // The username comes filled in, and typing an empty text would press no key and leave it
        // there. Selecting it and pressing Backspace clears it as a person would.
        formEdit(dialog, "adminUsernameEdit")->setFocus();
        formEdit(dialog, "adminUsernameEdit")->selectAll();
        QTest::keyClick(formEdit(dialog, "adminUsernameEdit"), Qt::Key_Backspace);
        press("adminUsernameEdit");
        QCOMPARE(shown(), QStringLiteral("Please enter an administrator username."));
        type("adminUsernameEdit", QStringLiteral("head"));
        type("passwordEdit", QStringLiteral("Mvua 27"));
        press("passwordEdit");
        QCOMPARE(shown(), QStringLiteral("Please choose a strong password with at least 8 characters."));
        // Nine characters now, so the length passes and the confirmation, which differs in its
        // first letter, becomes the next problem.
        type("passwordEdit", QStringLiteral("Mvua 2027"));
        type("confirmPasswordEdit", QStringLiteral("mvua 2027"));
        press("confirmPasswordEdit");
        QCOMPARE(shown(), QStringLiteral("Passwords do not match. Please verify both password fields."));
        QCOMPARE(QApplication::focusWidget(), formEdit(dialog, "confirmPasswordEdit"));
        QVERIFY(dialog.isVisible());
        QVERIFY(m_prompts->messages.isEmpty());
        QCOMPARE(DatabaseManager::instance()->checkHasUsers().value(), false);

        // Correcting the confirmation is enough: the entries made earlier have to be still in
        // their fields after all the refused submissions.
        type("confirmPasswordEdit", QStringLiteral("Mvua 2027"));
        press("confirmPasswordEdit");
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(shown(), QString());
        QCOMPARE(m_prompts->messages.size(), 1);
        QCOMPARE(m_prompts->messages.first().title, QStringLiteral("School Registered"));
        QCOMPARE(DatabaseManager::instance()->currentUser().username, QStringLiteral("head"));
        // Signs the user out first, so the check that follows rests on the stored username and
        // password and not on the session the registration opened.
        DatabaseManager::instance()->setCurrentUser(UserRecord());
        QVERIFY(DatabaseManager::instance()->authenticateUser(QStringLiteral("head"),
                                                              QStringLiteral("Mvua 2027")));
    }

    void registrationStoresTheSchoolAndSignsIn_data() {
        // What is typed and what is stored have separate columns for the campus and the username,
        // since both are tidied on the way. The password has one column because it has to be kept
        // unchanged.
        QTest::addColumn<QString>("campus");
        QTest::addColumn<QStringList>("curricula");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("username");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("storedCampus");
        QTest::addColumn<QString>("storedUsername");
        QTest::newRow("two curricula")
            << QStringLiteral(" Westlands ")
            << QStringList{QStringLiteral("kenyan_cbc"), QStringLiteral("british_cambridge")}
            << QStringLiteral(" office@mwangaza.example ") << QStringLiteral("admin")
            << QStringLiteral("Mvua 2027!") << QStringLiteral("Westlands") << QStringLiteral("admin");
        // An empty campus falls back to "Main Campus", and "a.b@c" passes although its full stop
        // stands before the at-sign. The password has eleven characters with its outer blanks and
        // seven without, so it is accepted only if the blanks are counted.
        QTest::newRow("edge values that pass")
            << QString() << QStringList{QStringLiteral("american_k12")} << QStringLiteral("a.b@c")
            << QStringLiteral(" head ") << QStringLiteral("  Mvua 27  ") << QStringLiteral("Main Campus")
            << QStringLiteral("head");
    }

    void registrationStoresTheSchoolAndSignsIn() {
        QFETCH(QString, campus);
        QFETCH(QStringList, curricula);
        QFETCH(QString, email);
        QFETCH(QString, username);
        QFETCH(QString, password);
        QFETCH(QString, storedCampus);
        QFETCH(QString, storedUsername);
        SchoolRegistrationDialog dialog;
        QVERIFY(showAndActivate(dialog));
        RegistrationForm form;
        // The blanks around the name must be gone in the dialog's own answer, in the message and
        // in the stored setting.
        form.school = QStringLiteral("  Mwangaza Academy ");
        form.campus = campus;
        form.curricula = curricula;
        form.email = email;
        form.username = username;
        form.password = form.confirmation = password;
        fillRegistrationForm(dialog, form);
        // Typed for real once, so the keyboard path is covered too.
        formEdit(dialog, "mottoEdit")->clear();
        // The ampersand has to reach the database as typed, with no escaping or doubling.
        QTest::keyClicks(formEdit(dialog, "mottoEdit"), QStringLiteral("Light & Learning"));

        QTest::mouseClick(formButton(dialog, "submitButton"), Qt::LeftButton);

        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.schoolName(), QStringLiteral("Mwangaza Academy"));
        QCOMPARE(dialog.adminUsername(), storedUsername);
        // Compared with the typed text, outer blanks included: a trimmed password would not match
        // the one the account was made with.
        QCOMPARE(dialog.adminPassword(), password);

        // The message names the curricula while the settings hold their ids, so the names are
        // looked up in the order in which the ids were chosen.
        QStringList names;
        for (const QString &id : curricula)
            names << CurriculumRegistry::instance()->findCurriculum(id).name;
        QCOMPARE(m_prompts->messages.size(), 1);
        QCOMPARE(m_prompts->messages.first().kind, QStringLiteral("information"));
        QCOMPARE(m_prompts->messages.first().title, QStringLiteral("School Registered"));
        QCOMPARE(m_prompts->messages.first().text,
                 QStringLiteral("Your school 'Mwangaza Academy' has been registered.\n\n• Curricula: %1\n"
                                "• Administrator: %2")
                     .arg(names.join(QStringLiteral(", ")), storedUsername));

        auto *database = DatabaseManager::instance();
        // Reads one setting as plain text. It goes back to the database on each call, so the
        // checks see what was stored and not what the dialog holds.
        const auto setting = [database](const char *key) {
            return database->getSetting(QString::fromLatin1(key)).value();
        };
        QCOMPARE(setting("school_name"), QStringLiteral("Mwangaza Academy"));
        QCOMPARE(setting("campus_name"), storedCampus);
        QCOMPARE(setting("school_motto"), QStringLiteral("Light & Learning"));
        // This test sets no address, county or telephone number: the values expected here come
        // from the defaults of the filled form.
        QCOMPARE(setting("school_address"), QStringLiteral("Thika"));
        QCOMPARE(setting("county"), QStringLiteral("Kiambu"));
        QCOMPARE(setting("school_phone"), QStringLiteral("0712 345 678"));
        // The e-mail is stored without its outer blanks. The first row types it with a blank on
        // either side.
        QCOMPARE(setting("school_email"), email.trimmed());
        QCOMPARE(setting("principal_name"), QStringLiteral("Dr. Wanjiru Kamau"));
        // Both keys hold the same list of ids, joined by commas without blanks, such as
        // "kenyan_cbc,british_cambridge".
        QCOMPARE(setting("curriculum_types"), curricula.join(QLatin1Char(',')));
        QCOMPARE(setting("curriculum_ids"), curricula.join(QLatin1Char(',')));
        QCOMPARE(setting("school_registered"), QStringLiteral("1"));
        QCOMPARE(setting("setup_completed"), QStringLiteral("1"));
        QCOMPARE(setting("academic_year"), QStringLiteral("2027"));

        const QSqlDatabase db = m_scratch->db();
        // Registration also lays out the school: each chosen curriculum must have all its grade
        // levels and learning areas. Grades are counted as distinct values because a grade may
        // have a row for each of its streams, while subjects are counted by rows, so a doubled
        // subject would fail.
        for (const QString &id : curricula) {
            const CurriculumDefinition definition = CurriculumRegistry::instance()->findCurriculum(id);
            QVERIFY(
                count(db, QStringLiteral("SELECT COUNT(DISTINCT grade_level) FROM classes_and_streams WHERE "
                                         "curriculum_id = '%1'")
                              .arg(id)) == definition.gradeLevels.size());
            QVERIFY(
                count(db, QStringLiteral("SELECT COUNT(*) FROM school_subjects WHERE curriculum_id = '%1'")
                              .arg(id)) == definition.learningAreas.size());
        }

        // The two counts together show that the principal's is the one account, with no other user
        // created beside it.
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM users")), 1);
        QCOMPARE(count(db, QStringLiteral("SELECT COUNT(*) FROM users WHERE role = 'Principal'")), 1);
        // One entry is asked for, and it has to be the registration, recorded under the new
        // administrator's name rather than an empty actor.
        const AuditLogRecord entry = database->fetchAuditLogs(1).value().first();
        QCOMPARE(entry.action, QStringLiteral("SCHOOL_REGISTERED"));
        QCOMPARE(entry.actor, storedUsername);
        QCOMPARE(database->currentUser().username, storedUsername);
        QCOMPARE(database->currentUser().role, QStringLiteral("Principal"));
        QVERIFY(database->currentUser().id > 0);

        // The password is stored as typed, so the caller's sign-in with it succeeds.
        database->setCurrentUser(UserRecord());
        QVERIFY(database->authenticateUser(dialog.adminUsername(), dialog.adminPassword()));
    }

    void failedRegistrationKeepsTheForm() {
        // The trigger makes the database refuse any new account, so a form without mistakes fails
        // while it is being saved. It lives in the scratch database and goes away with it.
        const QSqlDatabase db = m_scratch->db();
        QVERIFY(exec(db, QStringLiteral("CREATE TRIGGER refuse_accounts BEFORE INSERT ON users BEGIN "
                                        "SELECT RAISE(ABORT, 'accounts are frozen'); END")));
        SchoolRegistrationDialog dialog;
        QVERIFY(showAndActivate(dialog));
        const RegistrationForm form;
        fillRegistrationForm(dialog, form);
        formEdit(dialog, "townEdit")->setFocus();

        // click() sends no mouse or key event, so it does not take the focus itself. The check
        // further down that the focus is still on the town field depends on this.
        formButton(dialog, "submitButton")->click();

        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(!errorOf(dialog)->isHidden());
        QCOMPARE(
            errorOf(dialog)->text(),
            QStringLiteral("Unable to save school registration. Please check your details and try again."));
        // No single field is at fault, so unlike a validation error this failure leaves the focus
        // where it was.
        QCOMPARE(QApplication::focusWidget(), formEdit(dialog, "townEdit"));
        // The button works and the entries, both passwords included, are still there, so the
        // person can try again without typing anything twice.
        QVERIFY(formButton(dialog, "submitButton")->isEnabled());
        QCOMPARE(formEdit(dialog, "schoolNameEdit")->text(), form.school);
        QCOMPARE(formEdit(dialog, "passwordEdit")->text(), form.password);
        QCOMPARE(formEdit(dialog, "confirmPasswordEdit")->text(), form.confirmation);
        QVERIFY(m_prompts->messages.isEmpty());
        // The audit log must not claim a registration that failed, and the user stays the blank
        // record with id 0 that init() set.
        QCOMPARE(
            count(db, QStringLiteral("SELECT COUNT(*) FROM audit_logs WHERE action = 'SCHOOL_REGISTERED'")),
            0);
        QCOMPARE(DatabaseManager::instance()->currentUser().id, 0);
    }

    void closingWritesNothing_data() {
        QTest::addColumn<bool>("escape");
        QTest::newRow("cancel button") << false;
        QTest::newRow("escape key") << true;
    }

    // Both ways out start from a completely filled form, so nothing but the missing submission
    // keeps it from being stored. Escape is pressed in a field, which has to let it through to the
    // dialog.
    void closingWritesNothing() {
        QFETCH(bool, escape);
        SchoolRegistrationDialog dialog;
        QVERIFY(showAndActivate(dialog));
        fillRegistrationForm(dialog, RegistrationForm());
        if (escape)
            QTest::keyClick(formEdit(dialog, "schoolNameEdit"), Qt::Key_Escape);
        else
            QTest::mouseClick(formButton(dialog, "cancelButton"), Qt::LeftButton);
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        // The result alone would not show that the dialog closed, since it is Rejected from the
        // beginning.
        QVERIFY(!dialog.isVisible());
        QCOMPARE(DatabaseManager::instance()->checkHasUsers().value(), false);
        QVERIFY(DatabaseManager::instance()->getSetting(QStringLiteral("school_name")).value() !=
                QLatin1String("Mwangaza Academy"));
    }

    // A new installation's first window offers restoring a school's backup above the form, in
    // view as the window opens at any size and in both themes; the form opened from the sign-in
    // window does not. With QUELLORA_SCREENSHOT_DIR set, the pictures are kept there for a look.
    void restoreOfferedOnTheFirstRun_data() {
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::newRow("first run") << true << QSize(740, 660) << false;
        QTest::newRow("first run, narrowest") << true << QSize(440, 380) << false;
        QTest::newRow("first run, dark theme") << true << QSize(740, 660) << true;
        QTest::newRow("from the sign-in window") << false << QSize(740, 660) << false;
    }

    void restoreOfferedOnTheFirstRun() {
        QFETCH(bool, offered);
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
        // The guard restores the light theme on every way out, including a check that fails and
        // the early return for the form without the offer.
        const auto lightAgain = qScopeGuard([] { applyLightTheme(qApp); });
        SchoolRegistrationDialog dialog(nullptr, offered ? SchoolRegistrationDialog::RestoreOffer::Offered
                                                         : SchoolRegistrationDialog::RestoreOffer::None);
        dialog.resize(size);
        QVERIFY(showAndActivate(dialog));
        QApplication::processEvents();
        QPushButton *restore = formButton(dialog, "restoreSchoolBackupButton");
        // One comparison serves both cases: the button must exist when the offer is made and be
        // absent when it is not. A row without the offer has nothing more to check.
        QCOMPARE(restore != nullptr, offered);
        if (!offered) return;
        QCOMPARE(restore->text(), QStringLiteral("Restore a School Backup…"));
        auto *scroll = dialog.findChild<QScrollArea *>();
        // The viewport and the button are both expressed in the dialog's coordinates. Containing
        // the whole button means that it can be seen without scrolling, even at 440 by 380.
        const QRect viewport(scroll->viewport()->mapTo(&dialog, QPoint(0, 0)), scroll->viewport()->size());
        QVERIFY(viewport.contains(QRect(restore->mapTo(&dialog, QPoint(0, 0)), restore->size())));
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        // The card's words keep their contrast on its ground in both themes.
        const QImage card = dialog.findChild<QFrame *>(QStringLiteral("restoreCard"))->grab().toImage();
        // The ground is read from the picture, 4 px in from the left edge and halfway down, so it
        // is the colour really painted and not the one a palette promises.
        const QColor ground = card.pixelColor(4, card.height() / 2);
        for (const QLabel *label :
             dialog.findChild<QFrame *>(QStringLiteral("restoreCard"))->findChildren<QLabel *>()) {
            // Each label's text colour comes from its own palette and is held against that ground;
            // a ratio below 4.5 fails and names the label and the colour.
            const double ratio = contrastRatio(label->palette().color(label->foregroundRole()), ground);
            QVERIFY2(
                ratio >= 4.5,
                qPrintable(QStringLiteral("%1: %2 on %3").arg(label->text()).arg(ratio).arg(ground.name())));
        }

        const QImage image = dialog.grab().toImage();
        QVERIFY(keepPicture(image, QStringLiteral("first-run"), size, dark));
    }

    // With QUELLORA_SCREENSHOT_DIR set, the pictures are kept there for a look.
    void rendersWithinTheWindow_data() {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<bool>("dark");
        QTest::newRow("requested size") << QSize(740, 660) << false;
        QTest::newRow("narrowest") << QSize(440, 380) << false;
        QTest::newRow("dark theme") << QSize(740, 660) << true;
    }

    void rendersWithinTheWindow() {
        QFETCH(QSize, size);
        QFETCH(bool, dark);
        dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
        SchoolRegistrationDialog dialog;
        dialog.resize(size);
        QVERIFY(showAndActivate(dialog));
        // The click that follows is refused, as the school's name is still empty, so the layout
        // and the picture include the error message and the room it takes.
        formEdit(dialog, "passwordEdit")->setText(QStringLiteral("short"));
        formButton(dialog, "submitButton")->click();
        QApplication::processEvents();

        const QImage image = dialog.grab().toImage();
        // A grab is measured in device pixels: a dialog of 740 by 660 on a screen with a ratio of
        // 2 gives a picture of 1480 by 1320.
        QCOMPARE(image.size(), dialog.size() * dialog.devicePixelRatio());
        QVERIFY(keepPicture(image, QStringLiteral("registration"), size, dark));

        // The buttons stay in view at any size; the form scrolls, never sideways.
        for (const char *name : {"submitButton", "cancelButton"}) {
            QPushButton *button = formButton(dialog, name);
            const QRect area(button->mapTo(&dialog, QPoint(0, 0)), button->size());
            QVERIFY2(dialog.rect().contains(area), name);
        }
        auto *scroll = dialog.findChild<QScrollArea *>();
        QVERIFY(!scroll->horizontalScrollBar()->isVisible());
        // A scroll bar can be out of sight while the form is still too wide, so the widths are
        // compared as well.
        QVERIFY(scroll->widget()->width() <= scroll->viewport()->width());
        // The form is light in both themes: typed text must stay dark to be read.
        QLineEdit *campus = formEdit(dialog, "campusEdit");
        QCOMPARE(campus->palette().color(campus->foregroundRole()), QColor(QStringLiteral("#0f172a")));
        // So does the field being typed in: its ground stays light under the dark text.
        QLineEdit *name = formEdit(dialog, "schoolNameEdit");
        name->setFocus();
        name->setText(QStringLiteral("Mwangaza Academy"));
        // Focus may arrive with a later event, so it is waited for; the picture has to show the
        // field as it looks while being typed in.
        QTRY_VERIFY(name->hasFocus());
        const QImage field = name->grab().toImage();
        // Read 8 px from the right edge at mid-height, past the end of the short name, so the
        // sample falls on the field's ground and not on a letter.
        const QColor ground = field.pixelColor(field.width() - 8, field.height() / 2);
        const double ratio = contrastRatio(name->palette().color(name->foregroundRole()), ground);
        QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1 on %2").arg(ratio).arg(ground.name())));
        applyLightTheme(qApp);
    }

private:
    // Both are owned here and made again for each row. Members are destroyed in reverse order, so
    // the prompts would go before the database here too, as they do in cleanup().
    std::unique_ptr<ScratchDatabase> m_scratch;
    std::unique_ptr<ScriptedPrompts> m_prompts;
};

// Creates the QApplication that the widgets and the themes need before any slot runs.
QTEST_MAIN(SchoolRegistrationDialogTest)
#include "tst_schoolregistrationdialog.moc"
