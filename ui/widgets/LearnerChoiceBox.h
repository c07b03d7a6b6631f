#pragma once

#include "core/database/Fetched.h"
#include "core/learners/LearnerRecords.h"
#include "core/learners/TeacherScopes.h"
#include "ui/widgets/ElidedComboBox.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

#include <type_traits>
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
// of up to 40 characters whole beside the widest of those, and never gives way below 24. It
// starts with nobody chosen. Typing or pasting finds a learner, with the list closed or open
// alike: an admission number typed whole picks exactly that learner, whatever its case;
// otherwise the first learner whose name holds the text, then the first whose admission number
// does (a number still being typed). The text typed is searched whole, however long the pauses
// between its keys; a new text begins only when the user comes to the box again (the focus
// enters it, or the list is opened) or chooses a learner from the list. A text that finds nobody
// chooses nobody, and the box shows that text in place of a learner. Enter chooses and is never
// passed on to the form's Save. With the list open, Enter, Tab, Escape and a click outside the
// list take the learner the text found (nobody when it found nobody), wherever the pointer or the
// list's scrolling has moved the highlight; Tab then moves on to the next field. A click on a row
// takes the learner clicked. The open list stands clear of the fields below the box wherever the
// screen has room above it. Its data (Qt::UserRole) is the learner's id.
class LearnerChoiceBox : public ElidedComboBox {
public:
    explicit LearnerChoiceBox(QWidget *parent = nullptr);

    // In the order given. The learner chosen stays chosen while listed (a refresh, a change of
    // theme); a box whose learner is no longer listed, or that chose nobody, chooses nobody.
    void setLearners(QList<LearnerChoice> learners);
    // The admission numbers of learners on the register the user may not reach (a teacher's
    // scope leaves them out): one of them typed is refused as outside the user's classes rather
    // than as a number of nobody.
    void setOutsideScope(const QStringList &admissionNumbers);
    // The learners' cards as a scanner types them into the box (see learnerCardCodes): a card
    // read into the box finds its learner whole.
    void setLearnerCards(const QList<StudentRecord> &learners);
    // Whether text begins what the barcode of a listed learner's card reads, in any case.
    bool beginsCardBarcode(const QString &text) const;
    // Whether text is a learner card's whole reading: any card's QR, or the barcode of a listed
    // learner's card.
    bool isCardReading(const QString &text) const;
    // A card read as one event, wherever the focus is: the learner it names is chosen, replacing
    // the one chosen and whatever was typed; a card of nobody the box lists chooses nobody and says
    // why beside the box. With the focus in the box it then moves on as Enter does.
    void readCard(const QString &card);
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
    // Opening the list begins a new text.
    void showPopup() override;
    // Closing it after keys were typed into it takes the learner they found.
    void hidePopup() override;

protected:
    // A form opens at its usual size, which a school's long names and numbers may not fit: shown,
    // the box widens its dialog as far as the screen allows.
    void showEvent(QShowEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Coming to the box begins a new text.
    void focusInEvent(QFocusEvent *event) override;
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
    // Enter ends the text: the learner it found is chosen and the focus moves on as Tab moves it
    // (unless moveOn is false); a text that found nobody says why beside the box and keeps the
    // focus. The next key begins a new text.
    void endText(bool moveOn = true);
    // The admission number of a learner outside the user's scope whose card's barcode
    // ("<admission>-<UPI>") the code reads; empty for any other code.
    QString outsideCardAdmission(const QString &code) const;
    // Why the text typed chooses nobody, without the form's closing words.
    QString refusalOf(const QString &typed) const;
    // Chooses the row typed found (none at -1, showing typed in its place).
    void chooseFound(int row, const QString &typed);
    // Closes the open list on a key (Enter, Tab, Escape): the learner typed when keys were typed
    // into it, else the row the arrow keys moved to, else the learner chosen before.
    void closeListOnKey();
    // Moves the open list above the box when the screen has room for it there, so it covers
    // none of the fields below.
    void placeListClearOfFields();

    QString m_search;
    // The next key typed begins a new text.
    bool m_freshSearch = true;
    // Keys were typed into the open list since it opened, so closing it takes what they found.
    bool m_typedInList = false;
    // The arrow keys moved the open list's highlight since it opened: closing it on a key takes
    // the row moved to. The pointer passing over the list moves the highlight too, and chooses
    // nobody.
    bool m_movedByKeys = false;
    // Enter was taken as it was claimed as a shortcut; its press that follows is the same key.
    bool m_enterTaken = false;
    QString m_refusalTitle;
    QString m_refusalText;
    QList<QString> m_codes;
    // What the barcodes of the learners' cards read, to the learners' ids.
    QHash<QString, int> m_cardCodes;
    // The same readings in order, to tell whether keys typed so far begin one.
    QStringList m_cardTexts;
    QSet<QString> m_outsideScope;
    // The widths asked for, kept until the learners or the font change: layouts ask often.
    mutable bool m_measured = false;
    mutable int m_shortestWidth = 0;
    mutable int m_wholeWidth = 0;
};

// The learners a learner box offers the signed-in user, read by the scope's one reader in core
// (readOfferedLearners there): a teacher's own classes, everybody for the other roles, with the
// numbers the scope leaves out (see setOutsideScope). Every learner box reads its learners here,
// so no page can offer a learner the user may not reach.
Fetched<OfferedLearners> readOfferedLearners(const QString &status = QString());
// The same for a form about to open: a register that could not be read is said so, and with
// nobody to offer the user is told why in a "No Learners" box (enrolFirst, the form's own
// sentence, unless the user's classes leave everybody out); nothing then, and the form stays shut.
std::optional<OfferedLearners> learnersForForm(QWidget *parent, const QString &enrolFirst,
                                               const QString &status = QString());

// A form's "learnerBox", listing learners as learnerChoices does, nobody chosen.
template <typename Learner, typename Tail>
LearnerChoiceBox *makeLearnerChoice(const QList<Learner> &learners, Tail tail, QWidget *parent) {
    auto *box = new LearnerChoiceBox(parent);
    box->setObjectName(QStringLiteral("learnerBox"));
    box->setLearners(learnerChoices(learners, tail));
    if constexpr (std::is_same_v<Learner, StudentRecord>) box->setLearnerCards(learners);
    return box;
}

// The same for the learners offered to the signed-in user.
template <typename Tail>
LearnerChoiceBox *makeLearnerChoice(const OfferedLearners &offered, Tail tail, QWidget *parent) {
    LearnerChoiceBox *box = makeLearnerChoice(offered.learners, tail, parent);
    box->setOutsideScope(offered.outsideScope);
    return box;
}

// The check a form runs before it saves: the first shown, enabled learner box of the form that
// chooses nobody while it lists learners says so in a warning over the form and takes the focus;
// the answer is then false and nothing is saved.
bool checkLearnersChosen(QWidget *form);

} // namespace quellora
