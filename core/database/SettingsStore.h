#pragma once

#include "core/database/Fetched.h"

#include <QHash>
#include <QSqlDatabase>
#include <QString>

namespace quellora {

// The term and academic year a row is filed under.
struct SchoolPeriod {
    QString term;
    QString year;
};

// The key/value rows of school_settings on one connection. Secrets are stored encrypted
// under this workstation's key ("enc:v1:").
class SettingsStore {
public:
    explicit SettingsStore(QSqlDatabase db) : m_db(std::move(db)) {}

    // The stored text (a stored '' is the empty text), or defaultValue when the key was never
    // written; a read that failed is a failure, never the default.
    Fetched<QString> read(const QString &key, const QString &defaultValue = QString()) const;
    // Every stored key with its text (secrets as stored), read together.
    Fetched<QHash<QString, QString>> readAll() const;
    // "current_term" (defaultTerm when absent) and "academic_year" (the current calendar year when
    // absent), read for a writer: a term it could not read is no reason to file under "Term 1".
    Fetched<QString> readTerm(const QString &defaultTerm = QStringLiteral("Term 1")) const;
    Fetched<QString> readAcademicYear() const;
    // The period a writer files a row under: term and year as given (trimmed), each empty one
    // read from the settings. A failure, with unreadSettingText as its reason, when one could not
    // be read; nothingDone names what a printer or sender did not do instead of saving.
    Fetched<SchoolPeriod> readPeriod(const QString &term = QString(), const QString &year = QString(),
                                     const QString &defaultTerm = QStringLiteral("Term 1"),
                                     const QString &nothingDone = QStringLiteral("nothing was saved")) const;
    // Whether the school is still in the period a form showed when it opened: read at the write,
    // inside its transaction. error receives a sentence saying that the school moved to another
    // term and nothing was stored (or that the period could not be read) when not.
    bool periodStillCurrent(const SchoolPeriod &shown, QString *error = nullptr) const;
    bool setValue(const QString &key, const QString &value, QString *error = nullptr);
    // Deletes the key's row, so that readers fall back to their default again (a stored empty
    // text would be read as the value). Removing a key that has no row succeeds.
    bool remove(const QString &key, QString *error = nullptr);

    // Refuses, with a message, a value that cannot be encrypted: a secret is never stored plain.
    bool setSecretValue(const QString &key, const QString &value, QString *error = nullptr);
    // The plain value; one that cannot be decrypted here reads as empty text. A read that
    // failed is a failure, never defaultValue.
    Fetched<QString> secretValue(const QString &key, const QString &defaultValue = QString()) const;

    // The school's currency code: the "currency_code" setting, "KES" when it is absent or empty.
    Fetched<QString> currencyCode() const;

    // Grows with every write of a setting on any connection, every rolled-back transaction, and
    // whenever another database file is opened or the open one closed: a cache of settings is
    // good while it stays the same.
    static quint64 changeCount();
    static void noteChanged();

private:
    QSqlDatabase m_db;
};

// Why a writer stored nothing when a setting it files the row under (the term, the year, the
// school's name) could not be read, at the desk and on a phone alike.
QString unreadSettingText(const QString &setting);
// The same for what is printed or sent rather than saved: nothingDone says what was not done
// ("no notices were printed").
QString unreadSettingText(const QString &setting, const QString &nothingDone);

} // namespace quellora
