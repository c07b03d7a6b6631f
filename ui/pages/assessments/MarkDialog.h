#pragma once

#include "core/academics/AcademicRecords.h"

#include <QDialog>
#include <QHash>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;

namespace quellora {

struct OfferedLearners;

// One score for one learner and subject: a mark with id 0 or less is recorded new, any other
// is edited and keeps its learner. The grade the learner's curriculum gives the score is shown
// as it is typed. Save stores the mark before the dialog closes, so a refused mark stays on
// screen with what was typed.
class MarkDialog : public QDialog {
    Q_OBJECT

public:
    explicit MarkDialog(const quellora::AssessmentRecord &record, QWidget *parent = nullptr);
    ~MarkDialog() override;

    // Refreshes the grade preview from the learner and the score chosen now.
    void gradeLabelForScore();
    // The mark the dialog stored; id 0 until it was saved.
    const AssessmentRecord &savedMark() const { return m_saved; }

private:
    OfferedLearners learnersOffered() const;
    void refillSubjects();
    void saveMark();
    // A stored mark moved to another subject or term where the learner holds a mark of its exam
    // type already: says so over the dialog and true, so nothing is saved. True too when the
    // learner's marks could not be read.
    bool movedOntoHeldSitting(const AssessmentRecord &mark);
    // Turns the dialog to the mark already recorded, as "Edit Recorded Mark" asks.
    void openRecorded(const AssessmentRecord &recorded);

    AssessmentRecord m_record;
    AssessmentRecord m_saved;
    TeacherScope m_scope;
    QHash<int, QString> m_curricula;
    QComboBox *m_learner = nullptr;
    QComboBox *m_subject = nullptr;
    QComboBox *m_term = nullptr;
    QComboBox *m_examType = nullptr;
    QDoubleSpinBox *m_score = nullptr;
    QLabel *m_grade = nullptr;
    QLineEdit *m_remarks = nullptr;
};

} // namespace quellora
