#include "core/accounts/UserStore.h"

#include "core/accounts/UserStoreRows.h"

#include "core/accounts/LookAlikeUsernames.h"
#include "core/database/SqlQuery.h"

#include <QCryptographicHash>

namespace quellora {

UserRecord accountOf(const SqlQuery &row) {
    UserRecord account;
    account.id = row.integer("id");
    account.username = row.text("username");
    account.fullName = row.text("full_name");
    account.role = row.text("role");
    account.active = row.integer("active") != 0;
    return account;
}

bool sameUsername(const QString &a, const QString &b) {
    return canonicalUsername(a).compare(canonicalUsername(b), Qt::CaseInsensitive) == 0;
}

QString usernameKey(const QString &name) {
    return canonicalUsername(name).toCaseFolded();
}

QString alikeRows(const QString &table, const QString &column) {
    return QStringLiteral("id IN (SELECT id FROM %1 WHERE %2 = ? COLLATE NOCASE UNION ALL SELECT id FROM %1 "
                          "WHERE %2 GLOB '*[^ -~]*')")
        .arg(table, column);
}

QString canonicalUsername(const QString &typed) {
    return typed.trimmed().normalized(QString::NormalizationForm_C);
}

Fetched<QString> UserStore::defaultStaffPassword() const {
    const Fetched<QString> stored =
        settings().secretValue(QStringLiteral("default_staff_password"), kDefaultStaffPassword);
    // One that could not be read is not the built-in one: a school's own would then pass for a
    // password of the account's own.
    if (!stored.ok()) return Fetched<QString>::failed(accountsUnreadText());
    // An emptied setting, or one encrypted on another workstation, must never hand out
    // accounts without a password.
    return Fetched<QString>::rows(stored.value().isEmpty() ? QString(kDefaultStaffPassword) : stored.value());
}

QString UserStore::accountsUnreadText() {
    return QStringLiteral("The user accounts could not be read. Please try again.");
}

Fetched<bool> UserStore::hasUsers() const {
    if (!m_db.isOpen()) return Fetched<bool>::failed(QStringLiteral("The database is not open."));
    SqlQuery query(m_db, QStringLiteral("SELECT COUNT(*) AS accounts FROM users"));
    if (!query.exec()) return Fetched<bool>::failed(query.failure());
    if (!query.next()) return Fetched<bool>::failed(query.failure());
    return Fetched<bool>::rows(query.integer("accounts") > 0);
}

Fetched<std::optional<UserRecord>> UserStore::findAccount(const QString &username,
                                                          QString *credentialStamp) const {
    using Found = Fetched<std::optional<UserRecord>>;
    const QString name = canonicalUsername(username);
    // Found without regard to case or to how an accented letter was typed, as typed names are:
    // the account spelt exactly so first, then the oldest of those spelt otherwise.
    SqlQuery query(m_db, QStringLiteral("SELECT id, username, full_name, role, active, password_hash, "
                                        "session_changes FROM users WHERE %1 ORDER BY id")
                             .arg(alikeRows(QStringLiteral("users"), QStringLiteral("username"))));
    query.add(name);
    if (!query.exec()) return Found::failed(query.failure());
    std::optional<UserRecord> found;
    QByteArray changes;
    while (query.next()) {
        const QString stored = query.text("username");
        const bool exact = stored == name;
        if (!exact && (found || !sameUsername(stored, name))) continue;
        found = accountOf(query);
        changes = query.text("password_hash").toUtf8() + QByteArrayLiteral("|") +
                  QByteArray::number(query.int64("session_changes"));
        if (exact) break;
    }
    if (query.failed()) return Found::failed(accountsUnreadText());
    if (found && credentialStamp)
        *credentialStamp = QString::fromLatin1(
            QCryptographicHash::hash(changes, QCryptographicHash::Sha256).toHex().left(16));
    return Found::rows(found);
}

Fetched<QString> UserStore::loginLookingLike(const QString &username, int exceptId) const {
    using Read = Fetched<QString>;
    const std::optional<QStringList> forms = lookAlikeForms(username);
    if (!forms)
        return Read::failed(QStringLiteral("The username could not be compared with the other logins."));
    // Bounds the ASCII spellings looked up one by one; a name with more is compared with every
    // account.
    constexpr int kMostSpellings = 256;
    const std::optional<QStringList> spellings = asciiSpellingsAlike(username, kMostSpellings);
    std::optional<std::pair<int, QString>> alike;
    const auto compare = [&](SqlQuery &rows) {
        if (!rows.exec()) return false;
        while (rows.next()) {
            const int id = rows.integer("id");
            const QString other = rows.text("username");
            if (id == exceptId || sameUsername(other, username) || (alike && alike->first < id)) continue;
            const std::optional<QStringList> otherForms = lookAlikeForms(other);
            if (!otherForms) return false;
            for (const QString &form : *otherForms)
                if (forms->contains(form)) alike = std::pair{id, other};
        }
        return !rows.failed();
    };
    // Every name holding a letter beyond ASCII, then every ASCII spelling alike, each by its
    // index; every account when the spellings are too many.
    SqlQuery beyondAscii(m_db, spellings ? QStringLiteral("SELECT id, username FROM users WHERE username "
                                                          "GLOB '*[^ -~]*'")
                                         : QStringLiteral("SELECT id, username FROM users"));
    if (!compare(beyondAscii)) return Read::failed(accountsUnreadText());
    if (spellings) {
        SqlQuery spelt(m_db,
                       QStringLiteral("SELECT id, username FROM users WHERE username = ? COLLATE NOCASE"));
        for (const QString &spelling : *spellings) {
            spelt.add(spelling);
            if (!compare(spelt)) return Read::failed(accountsUnreadText());
        }
    }
    return Read::rows(alike ? alike->second : QString());
}

} // namespace quellora
