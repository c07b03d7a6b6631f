#pragma once

// A learner box as a person uses it at the desk: typed into with its list closed, or clicked
// first, so the list drops down and the keys go to the list, then Enter.

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeySequence>
#include <QMetaType>
#include <QTest>

namespace quellora::test {

// How the text reaches the box.
enum class LearnerTyping {
    // The box has the focus with its list closed; the keys go to the box.
    Closed,
    // The list was dropped down (a click on the box); the keys go to the list, Enter ends.
    OpenList,
    // The list is open, the text pasted into it with Ctrl+V, Enter ends.
    PastedIntoList,
    // The list is closed, the text pasted into the box with Ctrl+V.
    PastedClosed,
};

// Types text into box the way given. The box is in a shown window for the open list.
inline void typeLearner(QComboBox *box, const QString &text, LearnerTyping how) {
    box->setFocus();
    const bool open = how == LearnerTyping::OpenList || how == LearnerTyping::PastedIntoList;
    if (open) box->showPopup();
    QWidget *target = open ? static_cast<QWidget *>(box->view()) : box;
    if (how == LearnerTyping::PastedIntoList || how == LearnerTyping::PastedClosed) {
        QGuiApplication::clipboard()->setText(text);
        QTest::keySequence(target, QKeySequence::Paste);
    } else {
        QTest::keyClicks(target, text);
    }
    if (open) QTest::keyClick(target, Qt::Key_Return);
}

// Chooses the learner of that admission number in the form's learner box of that name, as a
// clerk does: the number typed whole into the closed box.
inline void chooseLearnerOf(QWidget *form, const QString &admissionNo, const char *boxName = "learnerBox") {
    auto *box = form->findChild<QComboBox *>(QString::fromLatin1(boxName));
    if (!box) return;
    // Tabbed into afresh, so the number is a text of its own even when the box was typed into
    // before (a form not shown gets no focus of its own).
    QFocusEvent tabbedIn(QEvent::FocusIn, Qt::TabFocusReason);
    QCoreApplication::sendEvent(box, &tabbedIn);
    typeLearner(box, admissionNo, LearnerTyping::Closed);
}

// Chooses the learner listed at row in the form's learner box of that name, as a clerk picks
// with the arrow keys in the closed box.
inline void chooseListedLearner(QWidget *form, int row = 0, const char *boxName = "learnerBox") {
    auto *box = form->findChild<QComboBox *>(QString::fromLatin1(boxName));
    if (!box || row >= box->count()) return;
    box->setFocus();
    for (int step = box->currentIndex(); step < row; ++step)
        QTest::keyClick(box, Qt::Key_Down);
}

} // namespace quellora::test

// A column of a test's table of cases.
Q_DECLARE_METATYPE(quellora::test::LearnerTyping)
