#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

namespace quellora {

// The SQL layer binds a null QString as SQL NULL, which NOT NULL text columns refuse;
// every writer passes its text values through one of these two.
QString trimmedOrEmpty(const QString &text);
QString textOrEmpty(const QString &text);

qint64 databaseFileSize(const QString &path);

// One CSV field, always quoted, inner quotes doubled.
QString csvQuote(const QString &text);
// One CSV line into trimmed fields; doubled quotes inside quotes are one quote.
QStringList splitCsvLine(const QString &line, QChar delimiter);
// Tab, else semicolon, else comma, judged from the first line only.
QChar detectCsvDelimiter(const QString &text);
// Rows of one of the schema's own tables; 0 for any other name or on failure.
int countTableRows(const QSqlDatabase &db, const QString &table);
// Whether a name is one of the tables the schema creates.
bool isSchemaTable(const QString &table);

} // namespace quellora
