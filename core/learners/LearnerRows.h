#pragma once

#include "core/learners/ClassCells.h"
#include "core/learners/LearnerFileLayout.h"
#include "core/learners/LearnerRecords.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace quellora {

// The cells of a learner file's row beyond its admission number and name, read as the import
// stores them: the class matched to one of the school's, the date of birth as yyyy-MM-dd, the
// phones in their one stored form. A cell that cannot be read so refuses the row and is named
// by the row's line and the column's name in the file.
struct LearnerRowReading {
    // Gender, date of birth, NEMIS number, grade and stream, pathway, residence, guardian, and
    // the guardian's and emergency contact's phones; nothing else is set.
    StudentRecord learner;
    // Why the row was not imported; empty when it reads.
    QString refusal;
    // What the row's reading changed that the school should know of (a cell's second phone
    // number stored as the emergency contact's).
    QString note;
    // The guardian phone was nine digits from 7 or 1, its leading 0 lost to the spreadsheet.
    bool leadingZeroRestored = false;
    // Admitted under a grade and stream that are no class of the school (a file that says the
    // class in grade and stream columns, or not at all).
    bool outsideClasses = false;

    bool ok() const { return refusal.isEmpty(); }
};
LearnerRowReading readLearnerRow(const LearnerFileLayout &layout, const QStringList &fields, int row,
                                 const QList<LearnerClass> &schoolClasses);

// A learner's two phones as every writer of a learner stores them, each in its one form. A
// guardian's phone typed with a second number ("0712000004 / 0722000004") keeps the first, and
// the second becomes the emergency contact's where that is empty: two numbers joined would reach
// nobody. False for a text that is not a phone, or a second number with nowhere to go, with
// refusal naming the field as the learner form labels it, and refused saying which field.
enum class LearnerPhone { Guardian, Emergency };
bool learnerPhonesToStore(const QString &guardian, const QString &emergency, QString *storedGuardian,
                          QString *storedEmergency, QString *refusal, LearnerPhone *refused = nullptr);

// "Row 7: <sentence>; the row was not imported.": how a row's refusal reads.
QString rowNotImported(int row, QString sentence);

// What a learner import tells the school, gathered as it reads and given in the order a school
// reads it: why it ended early, the rows refused, then what the file's headers left out, the
// titles passed over, what the reader changed, the learners already on the register, the rows'
// own notes, and last the counts (phones mended, learners outside the school's classes, one
// line for each grade and stream).
class LearnerImportNotes {
public:
    void ended(const QString &why) { m_ending << why; }
    void refused(const QString &why) { m_refused << why; }
    void passedOver(const QString &title) { m_passedOver << title; }
    void rowNote(const QString &note) { m_rows << note; }
    // A row holding a learner the register already holds under the same number and name.
    void alreadyHeld() { ++m_held; }
    // A row without a number whose learner the register holds under one.
    void heldWithoutNumber(int row, const StudentRecord &held, const QString &name);
    void phoneMended() { ++m_phonesMended; }
    void outsideClasses(const QString &grade, const QString &stream);

    QStringList messages(const QStringList &layoutNotes, const QStringList &readerNotes) const;

private:
    QStringList m_ending;
    QStringList m_refused;
    QStringList m_passedOver;
    QStringList m_heldNamed;
    QStringList m_rows;
    int m_held = 0;
    int m_phonesMended = 0;
    QList<LearnerClass> m_outside;
    QHash<QString, int> m_outsideCounts;
};

} // namespace quellora
