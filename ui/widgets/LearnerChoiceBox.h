#pragma once

#include "ui/widgets/ElidedComboBox.h"

#include <QElapsedTimer>
#include <QList>
#include <QString>

#include <utility>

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

// One entry per learner, each its name followed by tail(learner) (" (ADM-2026-001) — Grade 7"),
// for any record with an id, an admission number and a full name.
template <typename Learner, typename Tail>
QList<LearnerChoice> learnerChoices(const QList<Learner> &learners, Tail tail) {
    QList<LearnerChoice> choices;
    choices.reserve(learners.size());
    for (const Learner &learner : learners)
        choices.append({learner.id, learner.admission_no, learner.full_name, QString(), tail(learner)});
    return choices;
}

// The box every form uses to pick a learner. Closed, it cuts the name first, so what stands
// around it (admission number, grade, balance) stays in view; it asks for room to show a name
// of up to 40 characters whole beside the widest of those, and never gives way below 24. Typing
// or pasting finds a learner, with the list closed or open alike: an admission number typed whole
// picks exactly that learner, whatever its case; otherwise the first learner whose name holds the
// text, then the first whose admission number does (a number still being typed). A text that
// finds nobody chooses nobody, and the box shows that text in place of a learner. With the list
// open, Enter takes the learner the text found, wherever the pointer or the list's scrolling has
// moved the highlight; a click takes the learner clicked. Its data (Qt::UserRole) is the
// learner's id.
class LearnerChoiceBox : public ElidedComboBox {
public:
    explicit LearnerChoiceBox(QWidget *parent = nullptr);

    // In the order given. The learner chosen stays chosen while listed (a refresh, a change of
    // theme); a box listing its first learners chooses the first, and one whose learner is no
    // longer listed chooses nobody rather than a learner nobody picked.
    void setLearners(QList<LearnerChoice> learners);
    const QList<LearnerChoice> &learners() const;
    // The chosen learner's id; 0 when none is chosen.
    int currentLearnerId() const;
    // Chooses the learner of that id; false when the box does not list them.
    bool chooseLearner(int id);
    // The row typed text finds, as typing does; -1 when none.
    int findTyped(const QString &typed) const;
    // What Save says when the box chooses nobody (see checkLearnersChosen); a box has a plain
    // sentence of its own until a form gives it another.
    void setNoneChosenRefusal(const QString &title, const QString &text);
    // The title and sentence of that refusal as the box stands.
    std::pair<QString, QString> noneChosenRefusal() const;

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // Opening or closing the list begins a new search.
    void showPopup() override;
    void hidePopup() override;

protected:
    // A form opens at its usual size, which a school's long names and numbers may not fit: shown,
    // the box widens its dialog as far as the screen allows.
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // The open list's own search matches the start of each entry, which is the name: typed keys
    // go to the box's search instead.
    bool eventFilter(QObject *watched, QEvent *event) override;
    // A new style or font measures again.
    void changeEvent(QEvent *event) override;

private:
    // The width the box asks for to show names of up to nameLength characters whole.
    int widthFor(int nameLength) const;
    // Measures both widths again when the learners, the style or the font changed since.
    void measure() const;
    // Takes a key into the text being searched: a printable key, a paste, a backspace. False for
    // any other key, which is left to the box or its list.
    bool takeTypedKey(const QKeyEvent *event);
    // Chooses the row typed found (none at -1, showing typed in its place).
    void chooseFound(int row, const QString &typed);

    QString m_search;
    QElapsedTimer m_typing;
    // Keys were typed into the open list since it opened, so Enter takes what they found.
    bool m_typedInList = false;
    // Enter was taken as it was claimed as a shortcut; its press that follows is the same key.
    bool m_enterTaken = false;
    QString m_refusalTitle;
    QString m_refusalText;
    QList<QString> m_codes;
    // The widths asked for, kept until the learners or the font change: layouts ask often.
    mutable bool m_measured = false;
    mutable int m_shortestWidth = 0;
    mutable int m_wholeWidth = 0;
};

// A form's "learnerBox", listing learners as learnerChoices does, the first chosen.
template <typename Learner, typename Tail>
LearnerChoiceBox *makeLearnerChoice(const QList<Learner> &learners, Tail tail, QWidget *parent) {
    auto *box = new LearnerChoiceBox(parent);
    box->setObjectName(QStringLiteral("learnerBox"));
    box->setLearners(learnerChoices(learners, tail));
    return box;
}

// The check a form runs before it saves: the first shown, enabled learner box of the form that
// chooses nobody while it lists learners says so in a warning over the form and takes the focus;
// the answer is then false and nothing is saved.
bool checkLearnersChosen(QWidget *form);

} // namespace quellora
