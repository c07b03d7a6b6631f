#pragma once

#include "core/learners/LearnerRecords.h"
#include "core/util/Money.h"

#include <QDialog>
#include <QList>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

namespace quellora {

// Chooses the learners who get a fee notice to carry home and how many slips go on an A4 sheet,
// then opens the notices' print preview; also starts the reminder broadcast to the guardians.
class FeeNoticesDialog : public QDialog {
    Q_OBJECT

public:
    // page: the finance page's tab, parent of the preview; lockThreshold: the fee-lock policy's
    // threshold as read for this dialog, which the fee-lock target takes.
    FeeNoticesDialog(QWidget *page, Money lockThreshold);

    // The learners of the register the chosen target takes, in admission-number order.
    QList<StudentRecord> selectedLearners(const QList<StudentRecord> &learners) const;
    int noticesPerSheet() const;
    // Opens the preview of the chosen notices and closes the dialog, or says none match.
    void previewNotices();
    // Reminds every guardian of a learner in arrears with the channels and due date chosen.
    void broadcastReminders();

    QComboBox *targetBox() const { return m_target; }
    QComboBox *slipsBox() const { return m_slips; }
    QDateEdit *dueDateEdit() const { return m_dueDate; }
    QLineEdit *channelsEdit() const { return m_channels; }
    QLineEdit *remarkEdit() const { return m_remark; }
    QPushButton *broadcastButton() const { return m_broadcast; }

private:
    QWidget *m_page;
    // Read once: the target texts and the selection agree whatever changes meanwhile.
    Money m_lockThreshold;
    QComboBox *m_target = nullptr;
    QComboBox *m_slips = nullptr;
    QDateEdit *m_dueDate = nullptr;
    QLineEdit *m_channels = nullptr;
    QLineEdit *m_remark = nullptr;
    QPushButton *m_broadcast = nullptr;
    QPushButton *m_print = nullptr;
};

} // namespace quellora
