#pragma once

#include "core/academics/AcademicRecords.h"

#include <QDialog>

class QComboBox;
class QPushButton;

namespace quellora {

// Gives one learner a senior-school career pathway. The save runs before the dialog
// closes, so a refused save keeps the choice on screen.
class SeniorPathwayDialog : public QDialog {
    Q_OBJECT

public:
    // learners fill the learner box; selected is preselected when among them.
    SeniorPathwayDialog(const QList<StudentRecord> &learners, const StudentRecord &selected,
                        QWidget *parent = nullptr);

    // The learner as stored by the last successful save; id 0 when nothing was stored.
    const StudentRecord &savedLearner() const { return m_saved; }

    QComboBox *learnerBox() const { return m_learner; }
    QComboBox *pathwayBox() const { return m_pathway; }
    QPushButton *saveButton() const { return m_save; }

private:
    void onSave();

    QComboBox *m_learner = nullptr;
    QComboBox *m_pathway = nullptr;
    QPushButton *m_save = nullptr;
    // Whether the user picked or typed a pathway; until then the box shows the learner's own.
    bool m_pathwayTouched = false;
    StudentRecord m_saved;
};

} // namespace quellora
