#pragma once

#include "core/database/Fetched.h"
#include "core/learners/LearnerRecords.h"

#include <QHash>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace quellora {

// The SQL layer binds a null QString as SQL NULL, which NOT NULL text columns refuse;
// every writer passes its text values through one of these two.
QString trimmedOrEmpty(const QString &text);
QString textOrEmpty(const QString &text);
// The text trimmed, or the fallback when nothing is left of it: a text of blanks also takes the
// default.
QString trimmedOr(const QString &text, const QString &fallback);

// Why a read or write failed, in words for the person who asked rather than the database's:
// a failure whose statement found another program holding the file (its trouble carried, never
// read from its words) reads as a busy database, anything else as records that could not be read
// or updated.
QString failureReason(const Failure &failure);

// Rows of one of the schema's own tables, or why they could not be counted (any other name is
// refused).
Fetched<int> countTableRows(const QSqlDatabase &db, const QString &table);
// Whether a name is one of the tables the schema creates.
bool isSchemaTable(const QString &table);
// The tables the schema creates, in the order it creates them.
const QStringList &schemaTables();
// The id the next row of one of the schema's AUTOINCREMENT tables takes: one past the larger
// of the table's counter and its highest id, so a number printed from it is never given again
// after its row is gone. A failure when it could not be read or the table is not the schema's.
Fetched<qint64> nextRowId(const QSqlDatabase &db, const QString &table);

// Normalises the stored curriculum ids of one list. A list holds few distinct (text, grade)
// pairs, so each is worked out once and the keyword tests stay out of the per-row cost.
class CurriculumIdMemo {
public:
    QString normalized(const QString &stored, const QString &grade);

private:
    // Stored text, then grade: looked up without building a key for every row.
    QHash<QString, QHash<QString, QString>> m_ids;
};

// Texts a long list repeats (a subject over a school's marks, a gender over its learners),
// each made once, in a string of its own, and shared by every row that holds it.
class SharedTexts {
public:
    QString shared(const QString &text);

private:
    QSet<QString> m_texts;
};

// The lists' "All Grades" and "All Streams" entries, like an empty choice, narrow nothing.
bool gradeFilterSet(const QString &grade);
bool streamFilterSet(const QString &stream);

} // namespace quellora
