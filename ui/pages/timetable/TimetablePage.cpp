/*
 * Builds the timetable page and carries out its actions: a column of title, action buttons and
 * live banner stands over two tabs, one with the week's grid and relief form, the other with the
 * duty roster. The handlers take their input from the tabs' own widgets, pass it to the engine or
 * the database, and then read the page again rather than patch what is shown. Reads and engine
 * runs come back as Fetched values, whose failure is checked before the value is used. The banner
 * is redrawn whenever the grid reports a redraw, and directly by the handlers when the grid is not
 * the tab being read.
 */
#include "ui/pages/timetable/TimetablePage.h"

#include "core/database/DatabaseManager.h"
#include "core/util/Clock.h"
#include "documents/timetable/MasterTimetablePrint.h"
#include "services/timetable/SmartTimetableEngine.h"
#include "ui/pages/timetable/DutyRosterTab.h"
#include "ui/pages/timetable/LessonSlotDialog.h"
#include "ui/pages/timetable/MasterTimetableTab.h"
#include "ui/previews/DocumentPreview.h"
#include "ui/widgets/FormDiscard.h"
#include "ui/widgets/PageFrame.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

namespace quellora {

namespace {

// The text is set as plain text, so a teacher's name or a failure message holding "<" or "&" in
// the banner shows as written. Word wrap lets long text grow downwards instead of widening the
// page.
QLabel *plainLabel(const QString &text, const char *objectName, const char *role, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(objectName));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setStyleRole(label, role);
    return label;
}

} // namespace

TimetablePage::TimetablePage(QWidget *parent, FirstRead firstRead) : Page(parent) {
    // The page scrolls as a whole, so the week's grid keeps the height of its five days on a
    // laptop's screen instead of a sliver above the relief form.
    QScrollArea *scroll =
        makePageScroll(this, "facultyScroll", "facultyContent", QMargins(18, 16, 18, 16), 10);
    QWidget *content = scroll->widget();
    // The cast is unchecked: it relies on makePageScroll having given the content widget a
    // QVBoxLayout.
    auto *layout = static_cast<QVBoxLayout *>(content->layout());
    layout->addWidget(
        plainLabel(QStringLiteral("Master & Class Timetable Matrix"), "PageTitle", "pageTitle", content));
    layout->addWidget(
        plainLabel(QStringLiteral("Constraint-based schedule distribution, Teacher-on-Duty (TOD) "
                                  "roster & stand-in relief engine"),
                   "PageSubtitle", "pageSubtitle", content));

    QPushButton *print = makeStyledButton(glyphText(0xF02F, QStringLiteral("Print Timetable (PDF)")),
                                          "SecondaryButton", content);
    connect(print, &QPushButton::clicked, this, &TimetablePage::onPrintTimetable);
    QPushButton *generate =
        makeStyledButton(QStringLiteral("⚡  Auto-Generate Master Timetable"), "SuccessButton", content);
    connect(generate, &QPushButton::clicked, this, &TimetablePage::onAutoGenerateMasterTimetable);
    QPushButton *assign =
        makeStyledButton(glyphText(0xF067, QStringLiteral("Add / Edit Slot")), "PrimaryButton", content);
    connect(assign, &QPushButton::clicked, this, &TimetablePage::onAssignLesson);
    layout->addWidget(makeFlowContainer({print, generate, assign}, content, 8, 8));

    auto *banner = new QFrame(content);
    banner->setObjectName(QStringLiteral("BannerCard"));
    setStyleRole(banner, "liveBanner");
    auto *bannerLayout = new QHBoxLayout(banner);
    bannerLayout->setContentsMargins(14, 10, 14, 10);
    bannerLayout->setSpacing(10);
    auto *clock = new QLabel(iconGlyph(0xF017), banner);
    clock->setFont(iconFont(15));
    setStyleRole(clock, "liveBannerGlyph");
    bannerLayout->addWidget(clock, 0, Qt::AlignTop);
    // Starts empty; showLiveStatus is the one place that fills it. The stretch gives the text all
    // the width the clock leaves.
    m_liveStatusLabel = plainLabel(QString(), "liveStatusLabel", "liveStatus", banner);
    bannerLayout->addWidget(m_liveStatusLabel, 1);
    layout->addWidget(banner);

    // Adding the tabs to the layout further down moves them from the page to the scrolled content,
    // so they scroll with the title and banner.
    m_tabs = new PageTabs(this);
    m_tabs->setUsesScrollButtons(true);
    m_master = new MasterTimetableTab(m_tabs);
    m_duties = new DutyRosterTab(m_tabs);
    // A tab's title reads "&" as a shortcut mark; doubled, it shows as written.
    m_tabs->addPageTab(m_master, QStringLiteral("Master && Class Timetable"));
    m_tabs->addPageTab(m_duties, QStringLiteral("Teacher-on-Duty (TOD) && Occurrence Book"));
    layout->addWidget(m_tabs, 1);
    // Connected before the first read, so that the first drawing of the grid already fills the
    // banner.
    connect(m_master, &MasterTimetableTab::gridRebuilt, this, &TimetablePage::showLiveStatus);
    connect(m_master->reliefButton(), &QPushButton::clicked, this, &TimetablePage::onAutoAssignReliefTeacher);
    connect(m_duties->rotateButton(), &QPushButton::clicked, this, &TimetablePage::onAutoRotateWeeklyDuties);
    connect(m_duties->occurrenceButton(), &QPushButton::clicked, this,
            &TimetablePage::onSaveDutyOccurrenceReport);

    // Comes last: a read made here needs both tabs, the banner's label and the connections above.
    readFirst(firstRead);
}

void TimetablePage::selectTab(int tabIndex) {
    m_tabs->selectTab(tabIndex);
}

void TimetablePage::refreshFilters() {
    noteRead();
    m_tabs->refreshShown();
    // The grid draws the banner with it; a grid left to read later leaves it to the page.
    if (m_tabs->currentWidget() != m_master) showLiveStatus();
}

// In the class view the id passed is 0, which leaves the choice of teacher to the engine. A failed
// read replaces the old banner with a notice, so an outdated status is not left standing.
void TimetablePage::showLiveStatus() {
    const Fetched<TeacherLiveStatus> status =
        SmartTimetableEngine::instance()->teacherLiveStatus(m_master->selectedTeacherId());
    m_liveStatusLabel->setText(
        status.ok() ? status.value().banner
                    : unreadRecordsText(QStringLiteral("teacher's lessons"), status.failure()));
}

// The dialog is handed the save as a callback, whose result tells it whether the lesson was
// stored. On a conflict the database's reason is shown over the dialog and the callback answers
// false; the page is read again only after a save.
void TimetablePage::onAssignLesson() {
    LessonSlotDialog dialog(m_master->classFilter()->currentText(), this);
    const bool saved = dialog.run([this, &dialog] {
        QString error;
        // The lesson goes to the grade the class filter shows as it is saved.
        if (DatabaseManager::instance()->saveTimetableEntry(
                dialog.lesson(m_master->classFilter()->currentText()), &error))
            return true;
        Prompts::instance()->warning(&dialog, QStringLiteral("Timetable Conflict Detected"), error);
        return false;
    });
    if (saved) refreshFilters();
}

void TimetablePage::onAutoGenerateMasterTimetable() {
    // The engine asks who is acting and answers a refusal in the summary, shown like any other.
    const Fetched<QStringList> grades = DatabaseManager::instance()->fetchGradeLevels();
    // Without the grades there is nothing to build for, so the run stops here, before the engine
    // is called and with the stored timetable untouched.
    if (unreadWarned(this, grades, QStringLiteral("grade list"))) return;
    const Fetched<TimetableRun> run =
        SmartTimetableEngine::instance()->generateMasterTimetable(grades.value());
    // Read again before the outcome is looked at, so the page behind the message shows what is
    // stored now, whether the run succeeded or failed.
    refreshFilters();
    if (!run.ok()) {
        Prompts::instance()->warning(this, QStringLiteral("Smart Master Timetable Not Generated"), run.why());
        return;
    }
    Prompts::instance()->information(this, QStringLiteral("Smart Master Timetable Generated"),
                                     run.value().summary);
}

void TimetablePage::onAutoAssignReliefTeacher() {
    // With nobody chosen the combo's data is an invalid QVariant, which toInt turns into 0; the
    // check below then leaves without a message, as real ids start at 1.
    const int absentId = m_master->absentStaffCombo()->currentData().toInt();
    if (absentId < 1) return;
    // Recorded under today's date whichever day was chosen: the day the cover was arranged.
    const Fetched<ReliefCover> cover = SmartTimetableEngine::instance()->autoAssignReliefTeachers(
        absentId, m_master->absentDayCombo()->currentText(),
        Clock::currentDate().toString(QStringLiteral("yyyy-MM-dd")),
        m_master->reliefReasonEdit()->text().trimmed());
    refreshFilters();
    // Nothing assigned is never told under "Assigned".
    if (!cover.ok()) {
        Prompts::instance()->warning(this, QStringLiteral("Stand-In Relief Teachers Not Assigned"),
                                     cover.why());
        return;
    }
    Prompts::instance()->information(this, QStringLiteral("Stand-In Relief Teachers Assigned"),
                                     cover.value().summary);
}

void TimetablePage::onAutoRotateWeeklyDuties() {
    // The engine asks who is acting and answers a refusal in the summary.
    const Fetched<TimetableRun> run =
        SmartTimetableEngine::instance()->generateDutyRoster(m_duties->dutyWeekEdit()->text().trimmed());
    refreshReliefAndDutyTables();
    // The duty chip and the banner name the new roster.
    m_master->markStale();
    // The banner stands above both tabs, so it is read at once instead of waiting for the grid's
    // next redraw.
    showLiveStatus();
    if (!run.ok()) {
        Prompts::instance()->warning(this, QStringLiteral("Weekly Teacher-on-Duty Roster Not Updated"),
                                     run.why());
        return;
    }
    Prompts::instance()->information(this, QStringLiteral("Weekly Teacher-on-Duty Roster Updated"),
                                     run.value().summary);
}

void TimetablePage::onSaveDutyOccurrenceReport() {
    const int row = m_duties->currentDutyRow();
    if (row < 0) {
        Prompts::instance()->warning(this, QStringLiteral("Select Duty Row"),
                                     QStringLiteral("Select a Teacher-on-Duty row to log a daily Occurrence "
                                                    "Book entry."));
        return;
    }
    // Read again: the row's other fields are written back as they are stored now.
    const Fetched<QList<TeacherDutyRecord>> roster = DatabaseManager::instance()->fetchTeacherDuties(QString());
    if (unreadWarned(this, roster, QStringLiteral("duty roster"))) return;
    const QList<TeacherDutyRecord> &duties = roster.value();
    // The table's row number is used as an index into this new read, so both must list the duties
    // in the same order. Row 2 takes the third duty; if only two are left, 2 >= 2 and nothing is
    // written.
    if (row >= duties.size()) return;
    TeacherDutyRecord duty = duties.at(row);

    QInputDialog ask(this);
    ask.setWindowTitle(QStringLiteral("Teacher-on-Duty Occurrence Book (%1)").arg(duty.teacher_name));
    ask.setLabelText(
        QStringLiteral("Enter daily inspection remarks (Meals quality, gate punctuality, discipline, "
                       "visitors):"));
    ask.setTextEchoMode(QLineEdit::Normal);
    // The box opens with the stored remarks, and what is accepted replaces them whole: a new
    // remark is added by typing after the old ones.
    ask.setTextValue(duty.occurrence_report);
    askBeforeDiscarding(&ask);
    if (Prompts::instance()->exec(&ask) != QDialog::Accepted) return;
    const QString remarks = ask.textValue().trimmed();
    // Remarks of nothing but spaces trim to empty and count as no entry, so the stored report
    // stays as it was.
    if (remarks.isEmpty()) return;
    duty.occurrence_report = remarks;
    DatabaseManager::instance()->saveTeacherDuty(duty);
    refreshReliefAndDutyTables();
}

// Leaves the grid and banner alone; a caller that changes who is on duty must see to those itself,
// as the weekly rotation does.
void TimetablePage::refreshReliefAndDutyTables() {
    m_duties->refresh();
}

void TimetablePage::onPrintTimetable() {
    const PreviewWindow window{.title = QStringLiteral("Official Timetable Print Preview"),
                               .orientation = PageOrientation::Landscape,
                               .size = QSize(1100, 780)};
    // The preview receives a way to paint, not a finished page, and may call it more than once.
    runDocumentPreview(this, window, [this](QPrinter *printer) { paintMasterTimetable(printer); });
}

// Goes by the class filter even while a teacher's week is on the screen.
void TimetablePage::paintMasterTimetable(QPrinter *printer) {
    // Read on every paint: the class chosen and its lessons as they are when the preview asks.
    const Fetched<MasterTimetableSheet> read = masterTimetableSheet(m_master->classFilter()->currentText());
    // A week that could not be read prints no empty grid: the page stays blank, and the desk is told.
    if (unreadWarned(this, read, QStringLiteral("timetable"))) return;
    MasterTimetableSheet sheet = read.value();
    sheet.days = SmartTimetableEngine::weekDays();
    sheet.periods = SmartTimetableEngine::periodSlots();
    // The painter callback holds the sheet by reference, which is sound because it is run on the
    // printer in this same statement, while the sheet still exists.
    onePagePrinterPainter([&sheet](QPainter &painter, const QRectF &page) {
        // The namespace must be spelled out: inside this method the bare name finds the method
        // itself, which takes a printer, and not the free function that draws the sheet.
        quellora::paintMasterTimetable(&painter, page, sheet);
    })(printer);
}

} // namespace quellora
