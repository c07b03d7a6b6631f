#pragma once

#include <functional>

class QLineEdit;
class QObject;
class QString;
class QTimer;
class QWidget;

namespace quellora {

// What is typed into a search box is searched once the typing pauses, so that a word costs one
// read of the list rather than one per letter; text the program sets (a search restored, a
// cleared box) is searched at once. Returns the pause's timer: a reload that already answers
// the text typed so far stops it.
QTimer *searchWhenTypingPauses(QLineEdit *edit, QObject *context, const std::function<void()> &search);

// A learner's ID card scanned into a search box searches the admission number the card names
// (its QR payload or its barcode), as a learner box finds the learner by it. The scanner ends
// every card with Return, which presses nothing from here: the box searches as it is typed.
void searchScannedCards(QLineEdit *search);
// The search box searchScannedCards set up, when widget is one; else none.
QLineEdit *cardSearch(QWidget *widget);
// The admission number a learner card's reading names: its QR's, or the one its barcode
// ("<admission>-<UPI>") belongs to; empty for any other text, or a barcode not read.
QString admissionOfCard(const QString &card);
// A card read into the search as one event: the search becomes the card's admission number,
// replacing whatever it held; in a form, the focus moves on as Enter does.
void readCardIntoSearch(QLineEdit *search, const QString &admission);

} // namespace quellora
