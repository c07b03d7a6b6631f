#include "ui/pages/devices/BiometricEnrolmentTab.h"

#include "core/database/DatabaseManager.h"
#include "core/devices/DeviceStore.h"
#include "core/learners/LearnerRecords.h"
#include "services/portal/SchoolLanServer.h"
#include "ui/pages/devices/HardwareTabParts.h"
#include "ui/widgets/LearnerChoiceBox.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/RegisterPager.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace quellora {

using namespace hardware;

namespace {

// Every learner and member of staff enrolled is a row: the register is read a page at a time.
constexpr int kEnrolmentsPerPage = 100;

} // namespace

BiometricEnrolmentTab::BiometricEnrolmentTab(QWidget *parent) : PageTab(parent) {
    QVBoxLayout *layout = tabLayout(this);

    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("enrollmentSplitter"));
    auto *pane = new QWidget(m_splitter);
    auto *paneLayout = new QVBoxLayout(pane);
    paneLayout->setContentsMargins(0, 0, 0, 0);
    paneLayout->setSpacing(8);

    // A long name ends in "…" where the pane is narrow, the admission number and grade kept; the
    // whole entry is the box's tooltip. It asks for room to show a typical name whole.
    m_learnerBox = new LearnerChoiceBox(pane);
    m_learnerBox->setObjectName(QStringLiteral("learnerBox"));
    m_terminalPinField = new QLineEdit(pane);
    m_terminalPinField->setObjectName(QStringLiteral("terminalPinField"));
    m_terminalPinField->setPlaceholderText(QStringLiteral("Terminal User PIN"));
    m_cardField = new QLineEdit(pane);
    m_cardField->setObjectName(QStringLiteral("cardField"));
    m_cardField->setPlaceholderText(QStringLiteral("ID Card / Tag Number"));
    // Each field shows its hint whole, with the room the style pads a field's text with.
    for (QLineEdit *field : {m_terminalPinField, m_cardField})
        field->setMinimumWidth(field->fontMetrics().horizontalAdvance(field->placeholderText()) + 32);
    auto *enrol = namedButton(QStringLiteral("Enroll Fingerprint && Bind Card"), "PrimaryButton", pane);
    connect(enrol, &QPushButton::clicked, this, &BiometricEnrolmentTab::onEnrollStudentBiometric);
    paneLayout->addWidget(
        makeFlowContainer({labelledRow({plainLabel(QStringLiteral("Learner:"), pane), m_learnerBox}, pane, 1),
                           m_terminalPinField, m_cardField, enrol},
                          pane, 8, 8));

    // Every column stretches into the room left; the codes are never cut.
    m_enrollmentTable = makeRecordTableWidget({{QStringLiteral("Admission No"), ColumnFit::Code},
                                               {QStringLiteral("Learner Name"), ColumnFit::Name},
                                               {QStringLiteral("Terminal User PIN"), ColumnFit::Code},
                                               {QStringLiteral("Card Number"), ColumnFit::Code},
                                               {QStringLiteral("Finger Index")},
                                               {QStringLiteral("Template Reference"), ColumnFit::Code}},
                                              ShareRoomAmongColumns, pane);
    m_enrollmentTable->setObjectName(QStringLiteral("enrollmentTable"));
    paneLayout->addWidget(m_enrollmentTable, 1);
    m_pager = new RegisterPager({kEnrolmentsPerPage}, kEnrolmentsPerPage, pane);
    m_pager->setObjectName(QStringLiteral("enrollmentPager"));
    connect(m_pager, &RegisterPager::pageChanged, this, &BiometricEnrolmentTab::refreshEnrollmentTable);
    paneLayout->addWidget(m_pager);

    m_splitter->addWidget(pane);
    m_splitter->addWidget(buildCompanionCard());
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 1);
    m_splitter->setSizes({620, 300});
    layout->addWidget(m_splitter, 1);
}

QWidget *BiometricEnrolmentTab::buildCompanionCard() {
    auto *scroll = new QScrollArea(m_splitter);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumWidth(240);
    auto *card = new QFrame(scroll);
    card->setObjectName(QStringLiteral("CardFrame"));
    card->setProperty("class", QStringLiteral("ContentCard"));
    auto *layout = new QVBoxLayout(card);
    layout->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    layout->setSpacing(10);

    auto *heading = plainLabel(QStringLiteral("📱 Phone & Laptop LAN Companion"), card);
    heading->setAlignment(Qt::AlignCenter);
    heading->setWordWrap(true);
    setStyleRole(heading, "companionTitle");
    auto *text =
        plainLabel(QStringLiteral("Scan this QR code with your phone or open the URL on any laptop on the "
                                  "school network to:\n• Receive real-time Next Class & Duty alerts\n• "
                                  "Auto-generate the Master Timetable\n• Mark roll-call & Teacher-on-Duty "
                                  "reports"),
                   card);
    text->setWordWrap(true);
    setStyleRole(text, "companionText");
    m_portalQrLabel = new QLabel(card);
    m_portalQrLabel->setObjectName(QStringLiteral("portalQrLabel"));
    m_portalQrLabel->setAlignment(Qt::AlignCenter);
    m_portalAddressLabel = plainLabel(QString(), card);
    m_portalAddressLabel->setObjectName(QStringLiteral("portalAddressLabel"));
    m_portalAddressLabel->setAlignment(Qt::AlignCenter);
    m_portalAddressLabel->setWordWrap(true);
    setStyleRole(m_portalAddressLabel, "portalAddress");
    auto *open = namedButton(QStringLiteral("🌐 Open Teacher/Admin Portal in Browser"), "PrimaryButton", card);
    connect(open, &QPushButton::clicked, this,
            [] { QDesktopServices::openUrl(QUrl(SchoolLanServer::instance()->portalUrl())); });
    for (QWidget *widget : QList<QWidget *>{heading, text, m_portalQrLabel, m_portalAddressLabel, open})
        layout->addWidget(widget);
    layout->addStretch(1);
    scroll->setWidget(card);
    return scroll;
}

void BiometricEnrolmentTab::refreshTab() {
    refreshCompanionCard();
    // One word of a database that cannot be read is enough: the enrolments are not asked after it.
    if (refreshLearnerBox()) refreshEnrollmentTable();
}

bool BiometricEnrolmentTab::refreshLearnerBox() {
    // Codes and names only: the register with its balances is more than a list of names needs.
    // Read into the learners listed, so that learners unchanged are not made again.
    const Fetched<bool> changed = DatabaseManager::instance()->devices().refreshLearnerCodes(&m_learners);
    // A register that could not be read lists nobody to enrol rather than a shorter school.
    if (unreadWarned(this, changed, QStringLiteral("learner register"))) {
        m_learnerBox->setLearners({});
        return false;
    }
    // The same learners as shown: the box keeps the learner chosen (a change of theme reads the
    // page again), without making thousands of items again.
    if (!changed.value() && m_learnerBox->count() == m_learners.size()) return true;
    QList<LearnerChoice> choices;
    choices.reserve(m_learners.size());
    for (const LearnerCode &learner : std::as_const(m_learners))
        choices.append({learner.id, learner.admission_no, learner.full_name,
                        QStringLiteral("%1 — ").arg(learner.admission_no),
                        QStringLiteral(" (%1)").arg(learner.grade_level)});
    m_learnerBox->setLearners(std::move(choices));
    // A learner's card scanned into the box finds its learner here as in every other learner box.
    QList<StudentRecord> cards;
    cards.reserve(m_learners.size());
    for (const LearnerCode &learner : std::as_const(m_learners)) {
        StudentRecord card;
        card.id = learner.id;
        card.admission_no = learner.admission_no;
        card.nemis_upi = learner.nemis_upi;
        cards.append(std::move(card));
    }
    m_learnerBox->setLearnerCards(cards);
    return true;
}

void BiometricEnrolmentTab::refreshCompanionCard() {
    SchoolLanServer *portal = SchoolLanServer::instance();
    // The address is looked up afresh; its code is drawn again only when the address changed.
    const QString url = portal->portalUrl();
    if (url == m_portalAddressLabel->text() && !m_portalQrLabel->pixmap().isNull()) return;
    m_portalQrLabel->setPixmap(QPixmap::fromImage(portal->portalQrImage(190)));
    m_portalAddressLabel->setText(url);
}

void BiometricEnrolmentTab::refreshEnrollmentTable() {
    DatabaseManager *database = DatabaseManager::instance();
    const auto read = [&] {
        return database->fetchBiometricEnrollmentPage({m_pager->offset(), m_pager->pageSize()});
    };
    Fetched<RecordPage<BiometricEnrollmentRecord>> page = read();
    if (unreadWarned(this, page, QStringLiteral("biometric enrolments"))) return;
    // Fewer enrolments than the page shown needs: the last page instead.
    if (m_pager->setTotal(page.value().total)) {
        page = read();
        if (unreadWarned(this, page, QStringLiteral("biometric enrolments"))) return;
    }
    m_enrolments = std::move(page).value().rows;
    fillTable(m_enrollmentTable, m_enrolments, [](const BiometricEnrollmentRecord &e) {
        return QStringList{e.person_code,
                           e.person_name,
                           e.device_user_id,
                           e.card_uid,
                           QStringLiteral("Finger #%1 (Right Index)").arg(e.finger_index),
                           e.template_hash};
    });
}

void BiometricEnrolmentTab::onEnrollStudentBiometric() {
    // A text that found no learner is said so; with nobody listed there is no one to enrol.
    if (!checkLearnersChosen(this)) return;
    const int learnerId = m_learnerBox->currentLearnerId();
    if (learnerId <= 0) return;
    DatabaseManager *database = DatabaseManager::instance();
    const Fetched<StudentRecord> read = database->fetchStudentById(learnerId);
    if (unreadWarned(this, read, QStringLiteral("learner"))) return;
    const StudentRecord &learner = read.value();
    if (learner.id <= 0) return;

    BiometricEnrollmentRecord enrolment;
    enrolment.person_type = QStringLiteral("STUDENT");
    enrolment.person_id = learner.id;
    enrolment.person_code = learner.admission_no;
    enrolment.person_name = learner.full_name;
    enrolment.device_user_id = m_terminalPinField->text().trimmed();
    if (enrolment.device_user_id.isEmpty()) enrolment.device_user_id = QString::number(learner.id + 1000);
    enrolment.card_uid = m_cardField->text().trimmed();
    if (enrolment.card_uid.isEmpty()) enrolment.card_uid = QStringLiteral("CARD-%1").arg(learner.id + 9000);
    enrolment.finger_index = 6;
    enrolment.template_hash = QStringLiteral("FP-%1").arg(learner.id, 4, 10, QLatin1Char('0'));
    QString error;
    if (!database->saveBiometricEnrollment(enrolment, &error)) {
        Prompts::instance()->warning(this, QStringLiteral("Enrollment Failed"), error);
        return;
    }
    m_terminalPinField->clear();
    m_cardField->clear();
    refreshEnrollmentTable();
    Prompts::instance()->information(
        this, QStringLiteral("Biometric Enrollment Saved"),
        QStringLiteral("Enrolled %1 (%2) -> PIN %3 / Card %4.")
            .arg(learner.full_name, learner.admission_no, enrolment.device_user_id, enrolment.card_uid));
}

} // namespace quellora
