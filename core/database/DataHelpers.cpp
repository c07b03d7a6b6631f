#include "core/database/DataHelpers.h"

#include "core/database/SqlQuery.h"
#include "core/util/CsvReader.h"

#include "core/curriculum/CurriculumRegistry.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace quellora {

QString trimmedOrEmpty(const QString &text) {
    const QString trimmed = text.trimmed();
    return trimmed.isNull() ? QString(QLatin1String("")) : trimmed;
}

QString textOrEmpty(const QString &text) {
    return text.isNull() ? QString(QLatin1String("")) : text;
}

qint64 databaseFileSize(const QString &path) {
    const QFileInfo info(path);
    return info.exists() ? info.size() : 0;
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *reason) {
    const QFileInfo target(path);
    if (target.exists() && !target.isFile()) {
        if (reason) *reason = QStringLiteral("Not a regular file");
        return false;
    }
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit()) return true;
    if (reason) *reason = file.errorString();
    return false;
}

QString csvQuote(const QString &text) {
    QString inner = text;
    inner.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + inner + QLatin1Char('"');
}

QString CurriculumIdMemo::normalized(const QString &stored, const QString &grade) {
    const QString key = stored + QChar(u'\x1f') + grade;
    auto it = m_ids.constFind(key);
    if (it == m_ids.constEnd())
        it = m_ids.insert(key, CurriculumRegistry::instance()->normalizeCurriculumId(stored, grade));
    return it.value();
}

bool gradeFilterSet(const QString &grade) {
    return !grade.isEmpty() && grade != QLatin1String("All Grades");
}

bool streamFilterSet(const QString &stream) {
    return !stream.isEmpty() && stream != QLatin1String("All Streams");
}

bool runStatement(QSqlQuery &query, QString *error) {
    if (query.exec()) return true;
    if (error) *error = query.lastError().text();
    return false;
}

int countTableRows(const QSqlDatabase &db, const QString &table) {
    // The name is formatted into the statement, so only the schema's own names may pass.
    if (!isSchemaTable(table)) return 0;
    return queryScalar(db, QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

} // namespace quellora
