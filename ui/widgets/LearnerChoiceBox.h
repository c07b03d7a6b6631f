#pragma once

#include "ui/widgets/ElidedComboBox.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>

namespace quellora {

// One learner as a learner box lists it: the entry reads head + full_name + tail
// ("Amani Wanjiku Njoroge" + " (ADM-2026-001) — Bal: KES 600.00").
struct LearnerChoice {
    int id = 0;
    QString admission_no;
    QString full_name;
    QString head;
    QString tail;
};

// The box every form uses to pick a learner. Closed, it cuts the name first, so what stands
// around it (admission number, grade, balance) stays in view; it asks for room to show a name
// of up to 40 characters whole beside the widest of those, and never gives way below 24. Typing
// finds a learner: an admission number typed whole picks exactly that learner, whatever its
// case; otherwise the first learner whose name holds the text, then the first whose admission
// number does (a number still being typed). Its data (Qt::UserRole) is the learner's id.
class LearnerChoiceBox : public ElidedComboBox {
public:
    explicit LearnerChoiceBox(QWidget *parent = nullptr);

    // In the order given; the first is chosen.
    void setLearners(QList<LearnerChoice> learners);
    const QList<LearnerChoice> &learners() const;
    // The chosen learner's id; 0 when none is chosen.
    int currentLearnerId() const;
    // Chooses the learner of that id; false when the box does not list them.
    bool chooseLearner(int id);
    // The row typed text finds, as typing does; -1 when none.
    int findTyped(const QString &typed) const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    // A form opens at its usual size, which a school's long names and numbers may not fit: shown,
    // the box widens its dialog as far as the screen allows.
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // A new style or font measures again.
    void changeEvent(QEvent *event) override;

private:
    // The width the box asks for to show names of up to nameLength characters whole.
    int widthFor(int nameLength) const;
    // Measures both widths again when the learners, the style or the font changed since.
    void measure() const;

    QString m_search;
    QElapsedTimer m_typing;
    QList<QString> m_codes;
    // The widths asked for, kept until the learners or the font change: layouts ask often.
    mutable bool m_measured = false;
    mutable int m_shortestWidth = 0;
    mutable int m_wholeWidth = 0;
};

} // namespace quellora
