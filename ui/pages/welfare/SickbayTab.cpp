// The third tab of the welfare page: sickbay visits, with a text to the learner's guardian.

#include "core/database/DatabaseManager.h"
#include "core/learners/LearnerRecords.h"
#include "core/util/Clock.h"
#include "core/welfare/WelfareRecords.h"
#include "services/messaging/CommunicationGatewayManager.h"
#include "ui/pages/welfare/CampusWelfarePage.h"
#include "ui/pages/welfare/WelfareTabKit.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordTables.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/TypedSearch.h"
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

enum VisitColumn {
    VisitDate,
    VisitAdmission,
    VisitLearner,
    VisitGrade,
    VisitSymptoms,
    VisitTreatment,
    VisitOutcome
};

bool visitMatches(const SickbayVisitRecord &visit, const QString &term) {
    if (term.isEmpty()) return true;
    for (const QString *text : {&visit.student_name, &visit.admission_no, &visit.symptoms, &visit.diagnosis,
                                &visit.treatment_given})
        if (text->contains(term, Qt::CaseInsensitive)) return true;
    return false;
}

QString guardianText(const QString &school, const StudentRecord &learner, const SickbayVisitRecord &visit) {
    if (visit.referred_hospital)
        return QStringLiteral(
                   "%1 SICKBAY URGENT: %2 (%3) checked at school clinic (%4) and referred for hospital "
                   "review. Please contact school.")
            .arg(school, learner.full_name, learner.admission_no, visit.symptoms);
    return QStringLiteral("%1 Sickbay Notice: %2 (%3) visited school dispensary for %4. Treatment: %5.")
        .arg(school, learner.full_name, learner.admission_no, visit.symptoms, visit.treatment_given);
}

} // namespace

QWidget *CampusWelfarePage::buildSickbayTab() {
    QVBoxLayout *layout = nullptr;
    QWidget *tab = makeTab(this, &layout);
    m_dispensarySummary = makeSummaryPanel("red", tab);
    m_dispensarySummary->setObjectName(QStringLiteral("dispensarySummary"));
    layout->addWidget(m_dispensarySummary);

    m_logVisitButton = mainButton(QStringLiteral("+ Log Sickbay Clinic Visit"), tab);
    connect(m_logVisitButton, &QPushButton::clicked, this, &CampusWelfarePage::onLogSickbayVisit);
    m_sickbaySearch =
        makeFormLine(QStringLiteral("sickbaySearch"),
                     QStringLiteral("Search clinic log by learner, symptom, or treatment..."), tab);
    m_sickbaySearch->setMinimumWidth(260);
    m_sickbaySearchPause = searchWhenTypingPauses(m_sickbaySearch, this, [this] { refreshSickbayTab(); });
    layout->addWidget(makeFlowContainer({m_logVisitButton, m_sickbaySearch}, tab, 8, 8));

    m_visitTable = makeRecordTableWidget(
        {QStringLiteral("Date / Time"), QStringLiteral("Adm No"), QStringLiteral("Learner"),
         QStringLiteral("Grade"), QStringLiteral("Symptoms"), QStringLiteral("Diagnosis & Treatment"),
         QStringLiteral("Outcome / Referral"), QStringLiteral("Parent Alert & Nurse")},
        VisitTreatment, tab);
    m_visitTable->setObjectName(QStringLiteral("visitTable"));
    layout->addWidget(m_visitTable, 1);
    return tab;
}

void CampusWelfarePage::refreshSickbayTab() {
    // This read answers whatever was typed so far.
    m_sickbaySearchPause->stop();
    const QString term = m_sickbaySearch->text().trimmed();
    m_visits.clear();
    for (const SickbayVisitRecord &visit : DatabaseManager::instance()->fetchSickbayVisits(0))
        if (visitMatches(visit, term)) m_visits.append(visit);

    const QString today = Clock::currentDate().toString(Qt::ISODate);
    int todays = 0, referrals = 0;
    QList<QStringList> rows;
    rows.reserve(m_visits.size());
    for (const SickbayVisitRecord &visit : std::as_const(m_visits)) {
        rows.append({visit.visit_date, visit.admission_no, visit.student_name, visit.grade_level,
                     visit.symptoms, QStringLiteral("%1 — %2").arg(visit.diagnosis, visit.treatment_given),
                     visit.referred_hospital ? QStringLiteral("🏥 Referred to Hospital") : visit.status,
                     QStringLiteral("%1 (%2)").arg(visit.parent_notified ? QStringLiteral("✓ Parent SMS")
                                                                         : QStringLiteral("No SMS"),
                                                   visit.recorded_by)});
        todays += visit.visit_date.startsWith(today) ? 1 : 0;
        referrals += visit.referred_hospital ? 1 : 0;
    }
    fillRecordTable(m_visitTable, rows);
    for (int row = 0; row < m_visits.size(); ++row)
        if (m_visits.at(row).referred_hospital) inkCell(m_visitTable, row, VisitOutcome, "record-alert");

    m_dispensarySummary->setText(
        QStringList{QStringLiteral("Total Dispensary Visits: %1").arg(m_visits.size()),
                    QStringLiteral("Today's Visits: %1").arg(todays),
                    QStringLiteral("External Hospital Referrals: %1").arg(referrals)}
            .join(QString::fromUtf16(kSummarySeparator)));
}

void CampusWelfarePage::onLogSickbayVisit() {
    DatabaseManager *dbm = DatabaseManager::instance();
    const QList<StudentRecord> learners = dbm->fetchStudents(QString(), QString(), QStringLiteral("Active"));
    if (learners.isEmpty()) {
        Prompts::instance()->information(this, QStringLiteral("No Learners"),
                                         QStringLiteral("Enroll learners first."));
        return;
    }

    const FormDialog form =
        makeFormDialog(this, QStringLiteral("Log Sickbay / Dispensary Visit"), 540, 440, 400, 340);
    QComboBox *learnerBox = makeFormCombo(QStringLiteral("learnerBox"), form.dialog);
    for (const StudentRecord &learner : learners)
        learnerBox->addItem(
            QStringLiteral("%1 (%2) — %3 [%4]")
                .arg(learner.full_name, learner.admission_no, learner.grade_level, learner.guardian_phone),
            learner.id);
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
    notify->setChecked(true);
    QLineEdit *attendant = makeFormLine(QStringLiteral("attendantEdit"), QString(), form.dialog);
    attendant->setText(dbm->currentUser().fullName);
    form.form->addRow(QStringLiteral("Learner:"), learnerBox);
    form.form->addRow(QStringLiteral("Presenting Symptoms *:"), symptoms);
    form.form->addRow(QStringLiteral("Clinical Assessment / Diagnosis:"), diagnosis);
    form.form->addRow(QStringLiteral("Treatment & Medication:"), treatment);
    form.form->addRow(refer);
    form.form->addRow(notify);
    form.form->addRow(QStringLiteral("Attended By (Nurse / Matron):"), attendant);
    addSaveCancel(form);
    if (!runFormDialog(form)) return;

    if (symptoms->text().trimmed().isEmpty()) {
        Prompts::instance()->warning(this, QStringLiteral("Validation"),
                                     QStringLiteral("Presenting symptoms are required."));
        return;
    }
    const StudentRecord learner = dbm->fetchStudentById(learnerBox->currentData().toInt());
    SickbayVisitRecord visit;
    visit.student_id = learner.id;
    visit.symptoms = symptoms->text().trimmed();
    visit.diagnosis = diagnosis->text().trimmed();
    visit.treatment_given = treatment->text().trimmed();
    visit.referred_hospital = refer->isChecked();
    visit.status = visit.referred_hospital ? QStringLiteral("Referred") : QStringLiteral("Treated");
    visit.recorded_by = attendant->text().trimmed();
    const bool textGuardian = notify->isChecked() && !learner.guardian_phone.trimmed().isEmpty();

    // The visit is stored before the guardian hears of it, so a text never tells of a visit the
    // register refused.
    QString error;
    if (!dbm->recordSickbayVisit(visit, &error)) {
        Prompts::instance()->warning(this, QStringLiteral("Save Failed"), error);
        return;
    }
    if (textGuardian) {
        const int visitId = dbm->fetchSickbayVisits(learner.id).value(0).id;
        const QString message = guardianText(
            dbm->getSetting(QStringLiteral("school_name"), QStringLiteral("Quellora")), learner, visit);
        QPointer<CampusWelfarePage> self(this);
        bool sent = false;
        {
            const WaitGuard wait({m_logVisitButton});
            sent = CommunicationGatewayManager::instance()->sendSingleSms(learner.guardian_phone, message);
        }
        if (!self) return;
        if (sent && !dbm->markSickbayParentNotified(visitId, &error))
            Prompts::instance()->warning(this, QStringLiteral("Save Failed"), error);
    }
    refreshSickbayTab();
}

} // namespace quellora
