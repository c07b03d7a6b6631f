// The third tab of the welfare page: sickbay visits, with a text to the learner's guardian.

#include "ui/pages/welfare/SickbayTab.h"

#include "core/database/DatabaseManager.h"
#include "core/database/DeskSessionMark.h"
#include "core/database/SettingsStore.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Clock.h"
#include "core/welfare/WelfareRecords.h"
#include "services/messaging/CommunicationGatewayManager.h"
#include "ui/pages/welfare/WelfareTabKit.h"
#include "ui/widgets/ChosenRow.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/LearnerChoiceBox.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordTables.h"
#include "ui/widgets/RegisterFilters.h"
#include "ui/widgets/RegisterPager.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/TypedSearch.h"
#include "ui/widgets/UnreadRecords.h"
#include "ui/widgets/WaitGuard.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace quellora {

using namespace welfare;

namespace {

// A page holds this many visits; a school's years of visits are read a page at a time.
constexpr int kVisitsPerPage = 100;

// Positions of the visit table's columns, in the order of the headings in the constructor and of
// the cells in refreshTab. The last heading, for the parent alert and the nurse, has no enumerator
// because no code addresses that column by name; a column put in before it needs one here.
enum VisitColumn {
    VisitDate,
    VisitAdmission,
    VisitLearner,
    VisitGrade,
    VisitSymptoms,
    VisitTreatment,
    VisitOutcome
};

// Words the text for the guardian. A referral gets the urgent wording, which asks the guardian to
// contact the school and leaves the treatment out; other visits get a notice that names the
// treatment. The diagnosis goes into neither.
QString guardianText(const QString &school, const StudentRecord &learner, const SickbayVisitRecord &visit) {
    if (visit.referred_hospital)
        return QStringLiteral(
                   "%1 SICKBAY URGENT: %2 (%3) checked at school clinic (%4) and referred for hospital "
                   "review. Please contact school.")
            .arg(school, learner.full_name, learner.admission_no, visit.symptoms);
    // The five values go in through one arg() call, which replaces all markers in a single pass,
    // so a "%1" typed into the symptoms stays as typed.
    return QStringLiteral("%1 Sickbay Notice: %2 (%3) visited school dispensary for %4. Treatment: %5.")
        .arg(school, learner.full_name, learner.admission_no, visit.symptoms, visit.treatment_given);
}

} // namespace

// Builds the tab from top to bottom and wires its two ways to a new read: a pause in typing and a
// change of page. No visits are read here; that is left to refreshTab.
SickbayTab::SickbayTab(QWidget *parent) : PageTab(parent) {
    QVBoxLayout *layout = makeTabColumn(this);
    m_summary = makeTabSummary("red", QStringLiteral("dispensarySummary"), this);
    layout->addWidget(m_summary);
    m_unread = new UnreadNotice(QStringLiteral("dispensaryUnread"), this);
    layout->addWidget(m_unread);

    // Kept as a member, unlike a button that is only clicked, because onLogSickbayVisit hands it
    // to the WaitGuard while a text is being sent.
    m_logVisitButton = mainButton(QStringLiteral("+ Log Sickbay Clinic Visit"), this);
    connect(m_logVisitButton, &QPushButton::clicked, this, &SickbayTab::onLogSickbayVisit);
    m_search = makeFormLine(QStringLiteral("sickbaySearch"),
                            QStringLiteral("Search clinic log by learner, symptom, or treatment..."), this);
    m_search->setMinimumWidth(260);
    markRegisterFilter(m_search);
    searchScannedCards(m_search);
    // A new search starts on its first page.
    m_searchPause = searchWhenTypingPauses(m_search, this, [this] {
        // Must come before the refresh, which reads from the pager's offset. Someone on the third
        // page, at offset 200, would otherwise see a search with 40 hits start beyond its last
        // hit.
        m_pager->rewind();
        refresh();
    });
    layout->addWidget(makeFlowContainer({m_logVisitButton, m_search}, this, 8, 8));

    m_visitTable = makeRecordTableWidget({QStringLiteral("Date / Time"),
                                          {QStringLiteral("Adm No"), ColumnFit::Code},
                                          {QStringLiteral("Learner"), ColumnFit::Name},
                                          QStringLiteral("Grade"),
                                          {QStringLiteral("Symptoms"), ColumnFit::Text},
                                          {QStringLiteral("Diagnosis & Treatment"), ColumnFit::Text},
                                          QStringLiteral("Outcome / Referral"),
                                          {QStringLiteral("Parent Alert & Nurse"), ColumnFit::Name}},
                                         VisitTreatment, this);
    m_visitTable->setObjectName(QStringLiteral("visitTable"));
    layout->addWidget(m_visitTable, 1);
    // One page size is offered, so the reader can turn pages but not resize them. The search
    // callback above already names the pager; that works because it runs only after typing, when
    // this line has long been passed.
    m_pager = new RegisterPager({kVisitsPerPage}, kVisitsPerPage, this);
    m_pager->setObjectName(QStringLiteral("visitPager"));
    connect(m_pager, &RegisterPager::pageChanged, this, &SickbayTab::refresh);
    layout->addWidget(m_pager);
}

// Reads one page of the log for the typed term and redraws table, pager and summary from it. The
// result is kept in m_visits, which shownVisits() hands out, so it has to be replaced together
// with the rows on screen.
void SickbayTab::refreshTab() {
    // This read answers whatever was typed so far.
    m_searchPause->stop();
    DatabaseManager *dbm = DatabaseManager::instance();
    const QString term = m_search->text().trimmed();
    // Offset and page size are asked of the pager at each call, not captured once, so the second
    // read below picks up the page the pager has moved to. If 201 visits shrink to 180 while the
    // third page is open, the first read starts at 200 and the second at 100.
    const auto readPage = [&] {
        return dbm->fetchSickbayVisitPage(term, {m_pager->offset(), m_pager->pageSize()});
    };
    m_visits = readPage();
    // The log got shorter than the page shown: the last page is read instead.
    if (m_visits.ok() && m_pager->setTotal(m_visits.value().total)) m_visits = readPage();
    // Noted after the possible second read, so the notice speaks of the result that is really
    // shown.
    m_unread->note(QStringLiteral("sickbay visits"), m_visits);
    // A log that could not be read shows no rows and no pages; the notice names it.
    m_pager->setVisible(m_visits.ok());

    // Each row follows the headings of the constructor. In the outcome cell a referral takes the
    // place of the stored status, and the last cell joins the state of the parent's text with the
    // name of whoever recorded the visit.
    QList<QStringList> rows;
    if (m_visits.ok())
        for (const SickbayVisitRecord &visit : m_visits.value().rows)
            rows.append({visit.visit_date, visit.admission_no, visit.student_name, visit.grade_level,
                         visit.symptoms,
                         QStringLiteral("%1 — %2").arg(visit.diagnosis, visit.treatment_given),
                         visit.referred_hospital ? QStringLiteral("🏥 Referred to Hospital") : visit.status,
                         QStringLiteral("%1 (%2)").arg(visit.parent_notified ? QStringLiteral("✓ Parent SMS")
                                                                             : QStringLiteral("No SMS"),
                                                       visit.recorded_by)});
    // Only referred visits are inked. The loop runs over rows, which stays empty after a failed
    // read, so value() is touched only when there is something in it.
    fillRecordTable(m_visitTable, rows, [this, &rows] {
        for (int row = 0; row < rows.size(); ++row)
            if (m_visits.value().rows.at(row).referred_hospital)
                inkCell(m_visitTable, row, VisitOutcome, "record-alert");
    });

    // A log that could not be read is no day without visits: no figure is shown for it.
    if (!summaryShown(m_summary, m_unread)) return;
    // The three figures come with the page from the database and are not counted from the rows,
    // since the table never shows more than one page of them.
    const SickbayVisitPage &page = m_visits.value();
    m_summary->setText(joinSummary({QStringLiteral("Total Dispensary Visits: %1").arg(page.total),
                                    QStringLiteral("Today's Visits: %1").arg(page.today),
                                    QStringLiteral("External Hospital Referrals: %1").arg(page.referred)}));
}

// Stores a visit and then, if asked and possible, texts the guardian. The steps run in a fixed
// order: save, read the school's name, send, mark the visit as notified, refresh. A failure after
// the save does not undo the visit.
void SickbayTab::onLogSickbayVisit() {
    DatabaseManager *dbm = DatabaseManager::instance();
    const std::optional<OfferedLearners> offered =
        learnersForForm(this, QStringLiteral("Enroll learners first."), QStringLiteral("Active"));
    if (!offered) return;
    const OfferedLearners &learners = *offered;

    const FormDialog form =
        makeFormDialog(this, QStringLiteral("Log Sickbay / Dispensary Visit"), 540, 440, 400, 340);
    LearnerChoiceBox *learnerBox = makeLearnerChoice(
        learners,
        [](const StudentRecord &learner) {
            // The guardian's number is part of the label, so the attendant can see before ticking
            // the SMS box whether there is one; a learner without a number shows "[]".
            return QStringLiteral(" (%1) — %2 [%3]")
                .arg(learner.admission_no, learner.grade_level, learner.guardian_phone);
        },
        form.dialog);
    QLineEdit *symptoms =
        makeFormLine(QStringLiteral("symptomsEdit"),
                     QStringLiteral("e.g. Fever 38.4C, headache, stomach ache"), form.dialog);
    QLineEdit *diagnosis =
        makeFormLine(QStringLiteral("diagnosisEdit"),
                     QStringLiteral("e.g. Suspected malaria / viral flu / minor sprain"), form.dialog);
    QLineEdit *treatment =
        makeFormLine(QStringLiteral("treatmentEdit"),
                     QStringLiteral("e.g. Paracetamol 500mg TDS, ORS, bed rest"), form.dialog);
    auto *refer = new QCheckBox(QStringLiteral("Refer Learner to External Hospital / Clinic"), form.dialog);
    refer->setObjectName(QStringLiteral("referBox"));
    auto *notify =
        new QCheckBox(QStringLiteral("Send Immediate SMS Alert to Parent / Guardian"), form.dialog);
    notify->setObjectName(QStringLiteral("smsBox"));
    startUnchosen(notify, notify->text());
    QLineEdit *attendant = makeFormLine(QStringLiteral("attendantEdit"), QString(), form.dialog);
    // The signed-in user is only a suggestion: the box can be edited, and what it holds at saving
    // becomes recorded_by.
    attendant->setText(dbm->currentUser().fullName);
    form.form->addRow(QStringLiteral("Learner:"), learnerBox);
    form.form->addRow(QStringLiteral("Presenting Symptoms *:"), symptoms);
    form.form->addRow(QStringLiteral("Clinical Assessment / Diagnosis:"), diagnosis);
    // A single ampersand in a form label marks a shortcut key, so it is doubled here to show as
    // one.
    form.form->addRow(QStringLiteral("Treatment && Medication:"), treatment);
    form.form->addRow(refer);
    form.form->addRow(notify);
    form.form->addRow(QStringLiteral("Attended By (Nurse / Matron):"), attendant);
    addSaveCancel(form);
    // Declared outside the callback because the text is composed after the form has closed. The
    // callback fills all four, and they are used only when the save succeeded.
    SickbayVisitRecord visit;
    StudentRecord learner;
    int visitId = 0;
    bool textGuardian = false;
    // The visit is stored before the guardian hears of it, so a text never tells of a visit the
    // register refused.
    const bool saved = runFormDialog(form, [&] {
        if (symptoms->text().trimmed().isEmpty())
            return sayInvalid(form.dialog, QStringLiteral("Presenting symptoms are required."));
        // The learner is read afresh by id at saving, so the name and number used for the text
        // come from the register as it is now, not from the list the form opened with.
        const Fetched<StudentRecord> read = dbm->fetchStudentById(learnerBox->currentData().toInt());
        if (unreadWarned(form.dialog, read, QStringLiteral("learner"))) return false;
        learner = read.value();
        // Starts from a blank record, so a repeated attempt carries nothing over from the one
        // before.
        visit = SickbayVisitRecord();
        visit.student_id = learner.id;
        visit.symptoms = symptoms->text().trimmed();
        visit.diagnosis = diagnosis->text().trimmed();
        visit.treatment_given = treatment->text().trimmed();
        visit.referred_hospital = refer->isChecked();
        visit.status = visit.referred_hospital ? QStringLiteral("Referred") : QStringLiteral("Treated");
        visit.recorded_by = attendant->text().trimmed();
        // Decided here from the freshly read learner. A number of blanks counts as none, and a
        // ticked box without a number therefore sends nothing.
        textGuardian = notify->isChecked() && !learner.guardian_phone.trimmed().isEmpty();
        return writeOrSay(form.dialog, QStringLiteral("Save Failed"),
                          [&](QString *error) { return dbm->recordSickbayVisit(visit, error, &visitId); });
    });
    if (!saved) return;
    // A parent is never texted under a name the school did not give.
    const Fetched<QString> school =
        textGuardian ? dbm->readSetting(QStringLiteral("school_name"), QStringLiteral("Quellora"))
                     : Fetched<QString>::rows(QString());
    if (!school.ok()) {
        Prompts::instance()->warning(this, QStringLiteral("Guardian Not Texted"),
                                     unreadSettingText(QStringLiteral("school's name"),
                                                       QStringLiteral("the guardian was not texted")));
    } else if (textGuardian) {
        const QString message = guardianText(school.value(), learner, visit);
        // The tab may be destroyed while the text is on its way, and the pointer then turns null.
        // Both it and the session mark have to be taken before the send, or there would be nothing
        // to compare with afterwards.
        QPointer<SickbayTab> self(this);
        const DeskSessionMark session;
        bool sent = false;
        {
            // The inner braces end the guard as soon as the send returns, before the tab is
            // checked and before a warning can open.
            const WaitGuard wait({m_logVisitButton});
            sent = CommunicationGatewayManager::instance()->sendSingleSms(learner.guardian_phone, message);
        }
        // Signed out while the text waited: nothing of it is recorded under the next user.
        if (!self || !session.live()) return;
        // Only a send that returned true is recorded, under the id the save wrote into visitId. If
        // the mark cannot be stored the user is told, and the visit itself stays.
        QString error;
        if (sent && !dbm->markSickbayParentNotified(visitId, &error))
            Prompts::instance()->warning(this, QStringLiteral("Save Failed"), error);
    }
    // Runs also after either warning, because the visit is stored by then. It follows the mark, so
    // the new row is read with its final state of the parent's text.
    refreshAfterPosting();
}

} // namespace quellora
