#pragma once

#include "core/devices/DeviceRecords.h"

#include "ui/pages/PageTab.h"

#include <QList>

class QLabel;
class QLineEdit;
class QSplitter;
class QTableWidget;

namespace quellora {

class LearnerChoiceBox;
class RegisterPager;

// Learners enrolled on the attendance terminal, the enrolment of another, and the card that
// pairs phones and laptops with the LAN portal.
class BiometricEnrolmentTab : public PageTab {
    Q_OBJECT

public:
    explicit BiometricEnrolmentTab(QWidget *parent = nullptr);

    void refreshEnrollmentTable();
    const QList<BiometricEnrollmentRecord> &enrolments() const { return m_enrolments; }
    // The enrolment pane beside the portal card; the page decides when they stack.
    QSplitter *splitter() const { return m_splitter; }

public slots:
    void onEnrollStudentBiometric();

protected:
    void refreshTab() override;

private:
    QWidget *buildCompanionCard();
    // False, the desk told, when the learners could not be read.
    bool refreshLearnerBox();
    void refreshCompanionCard();

    QSplitter *m_splitter = nullptr;
    LearnerChoiceBox *m_learnerBox = nullptr;
    QLineEdit *m_terminalPinField = nullptr;
    QLineEdit *m_cardField = nullptr;
    QTableWidget *m_enrollmentTable = nullptr;
    RegisterPager *m_pager = nullptr;
    QLabel *m_portalQrLabel = nullptr;
    QLabel *m_portalAddressLabel = nullptr;
    QList<BiometricEnrollmentRecord> m_enrolments;
    // The learners the box lists, as last read.
    QList<LearnerCode> m_learners;
};

} // namespace quellora
