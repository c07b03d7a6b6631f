/*
 * Reads and writes the rows of school_settings so that a failed read is told apart from a key that
 * has no row. Single settings are read through read(), and the period readers build on it:
 * readPeriod fills in whatever the caller left empty, and periodStillCurrent leaves both parts
 * empty to get the stored period. Secrets pass through encryption before setValue and through
 * decryption after read(). Writes and removals raise one counter shared by all stores, which
 * caches compare to learn that they are out of date.
 */
#include "core/database/SettingsStore.h"

#include "core/database/DataHelpers.h"
#include "core/database/EngineWords.h"
#include "core/database/SqlQuery.h"
#include "core/security/MachineKey.h"
#include "core/util/Clock.h"

#include <atomic>

namespace quellora {

namespace {
// Atomic because stores on different threads' connections raise and read the same counter without
// a lock.
std::atomic<quint64> settingsChanges{0};
} // namespace

quint64 SettingsStore::changeCount() {
    return settingsChanges.load();
}

void SettingsStore::noteChanged() {
    ++settingsChanges;
}

Fetched<QString> SettingsStore::read(const QString &key, const QString &defaultValue) const {
    // A failure says what a school can do about it, from where it arose; the engine's words
    // are in the log.
    SqlQuery query(m_db, QStringLiteral("SELECT value FROM school_settings WHERE key = ?"));
    query.add(key);
    if (!query.exec()) return Fetched<QString>::failed(query.failure());
    if (query.next()) return Fetched<QString>::rows(query.text("value"));
    // next() returns false both when there is no row and when a step failed, so the failure has to
    // be ruled out before the default may stand in.
    if (query.failed()) return Fetched<QString>::failed(query.failure());
    return Fetched<QString>::rows(defaultValue);
}

Fetched<QHash<QString, QString>> SettingsStore::readAll() const {
    using Settings = Fetched<QHash<QString, QString>>;
    SqlQuery query(m_db, QStringLiteral("SELECT key, value FROM school_settings"));
    if (!query.exec()) return Settings::failed(query.failure());
    QHash<QString, QString> settings;
    while (query.next())
        settings.insert(query.text("key"), query.text("value"));
    // A step that fails partway ends the loop just as the last row does. The rows gathered so far
    // are then dropped, so no caller takes part of the settings for all of them.
    if (query.failed()) return Settings::failed(query.failure());
    return Settings::rows(std::move(settings));
}

namespace {

// A read refused because the desk was signed out says so: the setting was not unreadable.
template <typename T>
Fetched<T> unreadAs(const Fetched<QString> &read, const QString &setting, const QString &nothingDone) {
    if (read.trouble() == EngineTrouble::SignedOut) return failedAs<T>(read);
    return Fetched<T>::failed(unreadSettingText(setting, nothingDone));
}

} // namespace

// The default covers only a missing row: a stored empty term is returned as empty text, not as
// defaultTerm.
Fetched<QString> SettingsStore::readTerm(const QString &defaultTerm) const {
    Fetched<QString> term = read(QStringLiteral("current_term"), defaultTerm);
    if (!term.ok())
        return unreadAs<QString>(term, QStringLiteral("current term"), QStringLiteral("nothing was saved"));
    return term;
}

// The fallback year is worked out at each call, so while no row is stored the answer moves on with
// the calendar at New Year.
Fetched<QString> SettingsStore::readAcademicYear() const {
    Fetched<QString> year =
        read(QStringLiteral("academic_year"), QString::number(Clock::currentDate().year()));
    if (!year.ok())
        return unreadAs<QString>(year, QStringLiteral("academic year"), QStringLiteral("nothing was saved"));
    return year;
}

Fetched<SchoolPeriod> SettingsStore::readPeriod(const QString &term, const QString &year,
                                                const QString &defaultTerm,
                                                const QString &nothingDone) const {
    // Trimmed before the emptiness checks, so a term of blanks counts as not given and is read
    // from the settings.
    SchoolPeriod period{term.trimmed(), year.trimmed()};
    if (period.term.isEmpty()) {
        const Fetched<QString> read = readTerm(defaultTerm);
        // readTerm has already worded its failure with "nothing was saved". Wrapping it again puts
        // the caller's nothingDone in its place, while a signed-out refusal keeps its own reason
        // through both wraps.
        if (!read.ok()) return unreadAs<SchoolPeriod>(read, QStringLiteral("current term"), nothingDone);
        period.term = textOrEmpty(read.value());
    }
    if (period.year.isEmpty()) {
        const Fetched<QString> read = readAcademicYear();
        if (!read.ok()) return unreadAs<SchoolPeriod>(read, QStringLiteral("academic year"), nothingDone);
        period.year = textOrEmpty(read.value());
    }
    return Fetched<SchoolPeriod>::rows(std::move(period));
}

bool SettingsStore::periodStillCurrent(const SchoolPeriod &shown, QString *error) const {
    // Passing both parts empty makes readPeriod take both from the settings; anything given here
    // would be compared with itself.
    const Fetched<SchoolPeriod> now =
        readPeriod(QString(), QString(), QStringLiteral("Term 1"), QStringLiteral("nothing was stored"));
    if (!now.ok()) {
        if (error) *error = now.why();
        return false;
    }
    const SchoolPeriod &period = now.value();
    // Both parts must match. A form opened on "Term 1" of 2025 fails once the settings say "Term
    // 2" of 2025, and the sentence then names the stored period first and the form's second.
    if (period.term == shown.term.trimmed() && period.year == shown.year.trimmed()) return true;
    if (error)
        *error = QStringLiteral("The school moved to %1 %2 since this form opened on %3 %4, so nothing was "
                                "stored. The form now shows %1 %2: check it and save again.")
                     .arg(period.term, period.year, shown.term, shown.year);
    return false;
}

QString unreadSettingText(const QString &setting) {
    return unreadSettingText(setting, QStringLiteral("nothing was saved"));
}

QString unreadSettingText(const QString &setting, const QString &nothingDone) {
    return QStringLiteral("The %1 could not be read from the school's settings, so %2. Please try again.")
        .arg(setting, nothingDone);
}

// Inserts the row or, when the key already has one, overwrites its value, so callers need not know
// whether the setting exists.
bool SettingsStore::setValue(const QString &key, const QString &value, QString *error) {
    SqlQuery query(m_db, QStringLiteral("INSERT INTO school_settings (key, value) VALUES (?, ?) "
                                        "ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
    // A null text binds as NULL, which the column refuses: nobody stores "no value" by mistake.
    query.add(key).add(value);
    const bool stored = query.exec(error);
    // Counted even when the write failed or is later rolled back: a cache dropped once too
    // often costs a read, one kept too long shows a stale school.
    noteChanged();
    return stored;
}

bool SettingsStore::remove(const QString &key, QString *error) {
    SqlQuery query(m_db, QStringLiteral("DELETE FROM school_settings WHERE key = ?"));
    query.add(key);
    const bool removed = query.exec(error);
    noteChanged();
    return removed;
}

bool SettingsStore::setSecretValue(const QString &key, const QString &value, QString *error) {
    bool encrypted = false;
    // encrypted, not the returned text, decides whether the value may be stored; on false the
    // method returns before any write, and the old row and the change counter stay untouched.
    const QString stored = encryptSettingValue(value, &encrypted);
    if (!encrypted) {
        if (error)
            *error =
                QStringLiteral("The secret could not be encrypted on this workstation, so it was not saved.");
        return false;
    }
    // Called without error, so the caller gets the general sentence below whatever the cause;
    // SqlQuery logs the engine's own words.
    if (!setValue(key, stored)) {
        if (error) *error = QStringLiteral("The setting could not be saved.");
        return false;
    }
    return true;
}

Fetched<QString> SettingsStore::secretValue(const QString &key, const QString &defaultValue) const {
    // A missing key yields defaultValue, which then goes through decryptSettingValue like a stored
    // text.
    const Fetched<QString> stored = read(key, defaultValue);
    if (!stored.ok()) return stored;
    return Fetched<QString>::rows(decryptSettingValue(stored.value()));
}

Fetched<QString> SettingsStore::currencyCode() const {
    const Fetched<QString> stored = read(QStringLiteral("currency_code"));
    if (!stored.ok()) return stored;
    // read() is given no default, so a missing row arrives as empty text and one check covers
    // missing, empty and blank alike. " USD " gives "USD"; letter case is left as stored.
    const QString code = stored.value().trimmed();
    return Fetched<QString>::rows(code.isEmpty() ? QStringLiteral("KES") : code);
}

} // namespace quellora
