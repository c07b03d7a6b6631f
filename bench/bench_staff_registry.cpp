// The staff page's registry and subject catalogue on a school of 300 staff and 400 subjects,
// drawn offscreen on a laptop's page size. Saving a new member through the staff form, from the
// press of its Save to the register read again and the box answered, against raw SQLite doing
// that work on the same connection: the registration's own statements (RawStaffRegistration),
// the member read back by number and the registry read whole into Qt's values; the form's
// opening and the page drawn again after the save are shown on lines of their own. Each
// step of a word typed into either tab's search, read into the tab, against raw SQLite running
// the tab's statement with that search on the same connection and making the QStrings its rows
// become; the step read and drawn is shown with a time of its own, as the screen costs what it
// costs whatever was read.

#include "bench/BenchSupport.h"
#include "bench/PageBench.h"
#include "bench/RawSqlite.h"
#include "bench/RawStaffRegistration.h"
#include "core/database/DatabaseManager.h"
#include "tests/support/ScriptedPrompts.h"
#include "ui/pages/staff/StaffPage.h"
#include "ui/pages/staff/StaffRegistryTab.h"
#include "ui/pages/staff/SubjectsTab.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>

using namespace quellora;
using namespace quellora::bench;

namespace {

constexpr int kStaff = 300;
constexpr int kSubjects = 400;

bool seedSchool(QSqlDatabase db) {
    SchoolSeeder seeder(db);
    for (int n = 1; n <= kStaff; ++n)
        if (!seeder.addStaff(schoolStaffMember(n))) return false;
    for (int n = 1; n <= kSubjects; ++n)
        if (!seeder.addSubject(QStringLiteral("Learning Area %1").arg(n), n)) return false;
    return seeder.commit();
}

// Each step of the word as the tab searches it, against the statement with the same search: read
// into the tab, and read and drawn.
struct Typed {
    Paired read;
    Paired drawn;
};
Typed typed(QLineEdit *search, RawStatement &statement, const QString &word) {
    Typed keys;
    for (int round = 0; round < 3; ++round) {
        for (qsizetype n = 1; n <= word.size(); ++n) {
            statement.bind(":q", QStringLiteral("%%1%").arg(word.left(n).trimmed()));
            search->clear();
            QApplication::processEvents();
            sampleInTurn(
                int(n), keys.read, [&] { statement.run(RawValues::QtValues); },
                [&] { search->setText(word.left(n)); });
            search->clear();
            QApplication::processEvents();
            sampleInTurn(
                int(n), keys.drawn, [&] { statement.run(RawValues::QtValues); },
                [&] {
                    search->setText(word.left(n));
                    QApplication::processEvents();
                });
        }
    }
    return keys;
}

void reportTyped(Report &report, const QString &measure, const QString &anchorName, const Typed &keys) {
    report.compare(measure + QStringLiteral(", read into the tab"), anchorName, keys.read,
                   Goal::ratioAtMost(3.0));
    report.compare(measure + QStringLiteral(", read and drawn"), anchorName, keys.drawn,
                   Goal::underMs(100.0));
}

} // namespace

int main(int argc, char *argv[]) {
    BenchApplication app(argc, argv);
    const int samples = intArgument(argc, argv, 1, 9);
    Report report(QStringLiteral("staff_registry"));

    QTemporaryDir dir;
    DatabaseManager *dbm = DatabaseManager::instance();
    if (!openSeededSchool(report, dir.filePath(QStringLiteral("registry.sqlite3")),
                          [&] { return seedSchool(dbm->database()); }))
        return 1;
    dbm->setCurrentUser(benchPrincipalOnTheAccounts(dbm->database()));
    sqlite3 *raw = sqliteHandle(dbm->database());
    quellora::test::ScriptedPrompts prompts;

    applyLightTheme(&app);
    StaffPage page(nullptr, Page::FirstRead::WhenShown);
    page.resize(kLaptopPage);
    page.showStaffRegistryTab();
    page.show();
    QApplication::processEvents();
    StaffRegistryTab *registry = page.staffRegistryTab();
    if (registry->staff().size() != kStaff) {
        report.note(QStringLiteral("the registry showed %1 staff").arg(registry->staff().size()));
        return 1;
    }

    // The form keeps the staff number and login it proposes, which the rows listed make new. The
    // save is timed from the press of Save to the box that confirms it.
    int registered = 0;
    QElapsedTimer pressed;
    QElapsedTimer opening;
    std::vector<double> opened;
    prompts.onDialog = [&](QDialog *dialog) {
        opened.push_back(double(opening.nsecsElapsed()) / 1e6);
        dialog->findChild<QLineEdit *>(QStringLiteral("fullNameEdit"))
            ->setText(QStringLiteral("Registered Teacher%1").arg(++registered));
        // The salary starts empty and is refused so: the head types it.
        dialog->findChild<QDoubleSpinBox *>(QStringLiteral("salarySpin"))->setValue(45000);
        pressed.start();
        dialog->findChild<QPushButton *>(QStringLiteral("saveStaffButton"))->click();
        return dialog->result();
    };
    // The registry's statement, whole and by a member's number as the form reads the member back.
    const QString registryRead = QStringLiteral(
        "SELECT id, staff_no, full_name, tsc_number, role_department, phone, email, qualification, "
        "tpad_score, basic_salary, status, COALESCE(assigned_class, '') AS assigned_class, "
        "COALESCE(network_username, '') AS network_username, COALESCE(teaching_subjects, '') AS "
        "teaching_subjects FROM staff");
    const QString registryOrder = QStringLiteral(" ORDER BY staff_no ASC");
    RawStatement wholeRegistry(raw, registryRead + registryOrder);
    RawStatement memberByNumber(
        raw,
        registryRead +
            QStringLiteral(" WHERE full_name LIKE :s OR staff_no LIKE :s OR tsc_number LIKE :s OR "
                           "role_department LIKE :s OR assigned_class LIKE :s OR teaching_subjects LIKE :s") +
            registryOrder);
    RawStaffRegistration registrar(raw, dbm->currentUser().username);
    if (!wholeRegistry.ok() || !memberByNumber.ok() || !registrar.ok()) return 1;
    int anchored = 0;
    bool anchorSaved = true;
    const auto rawSave = [&] {
        const QString staffNo = QStringLiteral("ANC-%1").arg(++anchored, 4, 10, QLatin1Char('0'));
        anchorSaved = registrar.registerMember(staffNo, QStringLiteral("Anchored Teacher ") + staffNo,
                                               staffNo.toLower()) &&
                      anchorSaved;
        memberByNumber.bind(":s", QStringLiteral("%%1%").arg(staffNo));
        anchorSaved = memberByNumber.run(RawValues::QtValues) == 1 && anchorSaved;
        anchorSaved = wholeRegistry.run(RawValues::QtValues) > kStaff && anchorSaved;
    };
    std::vector<double> drawn;
    const auto save = [&] {
        opening.start();
        registry->onAddStaff();
        const double saved = double(pressed.nsecsElapsed()) / 1e6;
        QApplication::processEvents();
        drawn.push_back(double(pressed.nsecsElapsed()) / 1e6);
        return saved;
    };
    rawSave();
    save();
    Paired saving;
    for (int round = 0; round < samples; ++round)
        inTurn(
            round, [&] { saving.anchor.ms.push_back(elapsedMs(rawSave)); },
            [&] { saving.path.ms.push_back(save()); });
    // The anchor's members too, once the registry is read again after the last of them.
    registry->refresh();
    QApplication::processEvents();
    if (registry->staff().size() != kStaff + registered + anchored || !anchorSaved) {
        report.note(QStringLiteral("the form saved %1 of %2 members")
                        .arg(registry->staff().size() - kStaff - anchored)
                        .arg(registered));
        return 1;
    }
    // Judged on the wall clock's pairs: the save commits under the write lock. The form's own
    // closing and the register's model take about a millisecond beside an anchor of less than one,
    // so the milliseconds beyond the anchor are bounded too, where a wait added would show first.
    report.compare(QStringLiteral("a new member saved through the staff form (%1 staff listed)").arg(kStaff),
                   QStringLiteral("raw SQLite: the registration's statements, the member read back, the "
                                  "registry read whole"),
                   saving, Goal::ratioAtMost(4.0).andExtraAtMostMs(5.0).onPairs());
    report.value(QStringLiteral("the staff form opened, median"), medianMs(opened), QStringLiteral("ms"),
                 100.0);
    report.value(QStringLiteral("a new member saved and the page drawn again, median"), medianMs(drawn),
                 QStringLiteral("ms"), 250.0);

    RawStatement staffRows(
        raw,
        QStringLiteral("SELECT id, staff_no, full_name, tsc_number, role_department, phone, email, "
                       "qualification, tpad_score, basic_salary, status, COALESCE(assigned_class, '') AS "
                       "assigned_class, COALESCE(network_username, '') AS network_username, "
                       "COALESCE(teaching_subjects, '') AS teaching_subjects FROM staff WHERE full_name LIKE "
                       ":q OR staff_no LIKE :q OR tsc_number LIKE :q OR role_department LIKE :q OR "
                       "assigned_class LIKE :q OR teaching_subjects LIKE :q ORDER BY staff_no ASC"));
    const QString staffWord = QStringLiteral("Mwalimu2");
    reportTyped(report,
                QStringLiteral("staff search of \"%1\", one step (%2 staff)").arg(staffWord).arg(kStaff),
                QStringLiteral("raw SQLite, the staff statement with the search"),
                typed(registry->search(), staffRows, staffWord));

    page.showSubjectsTab();
    QApplication::processEvents();
    SubjectsTab *subjects = page.subjectsTab();
    if (subjects->subjects().size() != kSubjects) {
        report.note(QStringLiteral("the catalogue showed %1 subjects").arg(subjects->subjects().size()));
        return 1;
    }
    RawStatement subjectRows(
        raw,
        QStringLiteral("SELECT id, COALESCE(NULLIF(curriculum_id, ''), 'kenyan_cbc') AS curriculum_id, code, "
                       "name, department, category, applicable_grades, weekly_lessons, status, sort_order "
                       "FROM school_subjects WHERE 1=1 AND (code LIKE :q OR name LIKE :q OR department "
                       "LIKE :q) ORDER BY sort_order ASC, name ASC"));
    const QString subjectWord = QStringLiteral("Area 3");
    reportTyped(
        report,
        QStringLiteral("subject search of \"%1\", one step (%2 subjects)").arg(subjectWord).arg(kSubjects),
        QStringLiteral("raw SQLite, the subject statement with the search"),
        typed(subjects->search(), subjectRows, subjectWord));

    dbm->closeDatabase();
    return report.exitCode();
}
