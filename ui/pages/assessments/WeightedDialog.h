#pragma once

#include "core/academics/AcademicRecords.h"

#include <QDialog>
#include <QHash>

#include <optional>

class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;

namespace quellora {

struct WeightedScore;

// The multi-paper calculator: the marks of up to three papers or components combined into one
// percentage under a weighting preset, the grade it earns previewed, and the result saved as a
// new mark with the paper marks in its remarks. Where the learner has a mark of the subject, term
// and year already, of any exam type, the dialog asks first as the mark dialog does. Save stores
// the mark before the dialog closes, so a refused mark stays on screen with the papers typed.
class WeightedDialog : public QDialog {
    Q_OBJECT

public:
    // The learners offered, in order, nobody chosen; outsideScope the admission numbers of the
    // learners the user may not reach (see LearnerChoiceBox::setOutsideScope).
    explicit WeightedDialog(const QList<StudentRecord> &learners, QWidget *parent = nullptr,
                            const QStringList &outsideScope = {});
    ~WeightedDialog() override;

    // Labels the paper rows, sets their maxima and weights, and shows or hides the third, as
    // the chosen preset says.
    void applyWeightingPreset();
    // Works out the final score and its breakdown and shows them with the grade they earn, or
    // "—" while a paper's box shows no figure.
    void updateWeightedPreview();
    // The mark the dialog stored; id 0 until it was saved.
    const AssessmentRecord &savedMark() const { return m_saved; }

    // A paper's score, maximum and weight on one line.
    static QWidget *makePaperScoreRow(QWidget *parent, QDoubleSpinBox *score, QDoubleSpinBox *maximum,
                                      QDoubleSpinBox *weight);

private:
    // The papers on screen combined under the chosen preset; none while a box of a paper in
    // use shows no figure it can take.
    std::optional<WeightedScore> weightedScore() const;
    // A paper's name as its row is labelled now ("Paper 1 (Theory)").
    QString paperName(int paper) const;
    void saveWeightedMark();

    TeacherScope m_scope;
    QHash<int, QString> m_curricula;
    AssessmentRecord m_saved;
    QFormLayout *m_form = nullptr;
    QComboBox *m_learner = nullptr;
    QComboBox *m_subject = nullptr;
    QComboBox *m_term = nullptr;
    QComboBox *m_examType = nullptr;
    QComboBox *m_preset = nullptr;
    QLabel *m_rowLabels[3] = {};
    QWidget *m_rows[3] = {};
    QDoubleSpinBox *m_scores[3] = {};
    QDoubleSpinBox *m_maxima[3] = {};
    QDoubleSpinBox *m_weights[3] = {};
    QLabel *m_preview = nullptr;
    QLineEdit *m_remarks = nullptr;
};

} // namespace quellora
