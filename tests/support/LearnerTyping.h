#pragma once

// A learner box as a person uses it at the desk: typed into with its list closed, or clicked
// first, so the list drops down and the keys go to the list, then Enter.

#include <QAbstractItemView>
#include <QClipboard>
#include <QComboBox>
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

} // namespace quellora::test

// A column of a test's table of cases.
Q_DECLARE_METATYPE(quellora::test::LearnerTyping)
