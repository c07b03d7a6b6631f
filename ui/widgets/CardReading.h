#pragma once

class QApplication;

namespace quellora {

// A learner card is one event, everywhere in the program. A scanner types a card's reading (its
// QR, "QUELLORA|ID|<admission>|<UPI>|<year>", or its barcode, "<admission>-<UPI>") as keys a few
// milliseconds apart ended by Return, into whatever has the focus: a second card read straight
// after the first, whose Return moved the focus on, went into the next field, where a list took its
// letters as a choice, a text box kept them as its text and a reference glued them onto the code
// typed before.
//
// So keys that could begin a card are held back from the focused field while they come at a
// scanner's pace; once they are a card's whole reading ended by Return, the card is read as one
// event: in a form with a learner box it chooses that learner, replacing the one chosen, wherever
// the focus is (with the focus in the box, it then moves on as Enter does); in a search box it
// replaces the search with the card's admission number; a card of nobody the box lists chooses
// nobody and says so. A card that nothing there reads is typed into no field: in a form, or with
// a box that takes typing focused, it is refused with a sentence beside the field; elsewhere its
// keys go on as they came, to be punched or refused by the desk's scanner as any scan. Keys that
// turn out to be no card, or that pause longer than a scanner does, reach the focused field
// unchanged and in order, so a person's typing is untouched. Scanner time is the one key clock of
// BarcodeScannerService. Installed once; installing again puts it first among the application's
// filters again, ahead of the scanner's.
void readCardsAsOneEvent(QApplication *app);

} // namespace quellora
