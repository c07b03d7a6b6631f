#include "core/accounts/AccountCarryOver.h"

#include "core/accounts/AccountSettings.h"
#include "core/accounts/UserStore.h"
#include "core/database/SettingsStore.h"
#include "core/database/SqlQuery.h"
#include "core/database/SqliteHandle.h"
#include "core/database/TransactionGuard.h"

#include <QHash>
#include <QList>

#include <optional>
#include <utility>

namespace quellora {

namespace {

struct AccountSettingName {
    AccountSetting setting;
    // Today's key, followed by the account's id.
    QLatin1String byAccount;
    // The key an earlier version filed it under, followed by the username in lower case.
    QLatin1String byUsername;
};

constexpr AccountSettingName kAccountSettings[] = {
    {AccountSetting::AiProvider, QLatin1String("ai_account_provider_"),
     QLatin1String("ai_personal_provider_")},
    {AccountSetting::AiKey, QLatin1String("ai_account_key_"), QLatin1String("ai_personal_key_")},
    {AccountSetting::AiModel, QLatin1String("ai_account_model_"), QLatin1String("ai_personal_model_")},
    {AccountSetting::AiPrefersPersonal, QLatin1String("ai_account_prefer_personal_"),
     QLatin1String("ai_prefer_personal_")},
};

bool fail(QString *error, const QString &reason) {
    if (error) *error = QStringLiteral("Carrying the accounts over: ") + reason;
    return false;
}

struct Account {
    int id = 0;
    QString username;
};

// The account an earlier version meant by a username as it filed it (trimmed, lower case): the
// one spelt so, else the only one spelt so but for case; none when nobody or two people are.
std::optional<int> accountNamed(const QList<Account> &accounts, const QString &filedAs) {
    std::optional<int> found;
    int alike = 0;
    for (const Account &account : accounts) {
        const QString name = account.username.trimmed();
        if (name == filedAs) return account.id;
        if (name.compare(filedAs, Qt::CaseInsensitive) == 0) {
            found = account.id;
            ++alike;
        }
    }
    if (alike == 1) return found;
    return std::nullopt;
}

bool carryLoginsOntoRows(const QSqlDatabase &db, QString *error) {
    const Fetched<QHash<int, UserRecord>> logins = UserStore(db, UserRecord()).loginsOfUnnamedRows();
    if (!logins.ok()) return fail(error, logins.why());
    SqlQuery name(db, QStringLiteral("UPDATE staff SET network_username = ? WHERE id = ? AND "
                                     "trim(network_username) = ''"));
    for (auto login = logins.value().cbegin(); login != logins.value().cend(); ++login) {
        name.add(login.value().username).add(login.key());
        QString reason;
        if (!name.exec(&reason)) return fail(error, reason);
    }
    return true;
}

bool fileSettingsUnderIds(const QSqlDatabase &db, QString *error) {
    QList<std::pair<QString, QString>> filed;
    {
        SqlQuery read(db, QStringLiteral("SELECT key, value FROM school_settings WHERE key GLOB "
                                         "'ai_personal_*' OR key GLOB 'ai_prefer_personal_*'"));
        QString reason;
        if (!read.exec(&reason)) return fail(error, reason);
        while (read.next())
            filed.append({read.text("key"), read.text("value")});
        if (read.failed()) return fail(error, read.errorText());
    }
    if (filed.isEmpty()) return true;
    QList<Account> accounts;
    {
        SqlQuery read(db, QStringLiteral("SELECT id, username FROM users ORDER BY id"));
        QString reason;
        if (!read.exec(&reason)) return fail(error, reason);
        while (read.next())
            accounts.append({read.integer("id"), read.text("username")});
        if (read.failed()) return fail(error, read.errorText());
    }
    // An id's own row stands: it was written since, by this program.
    SqlQuery keep(db, QStringLiteral("INSERT INTO school_settings (key, value) VALUES (?, ?) "
                                     "ON CONFLICT(key) DO NOTHING"));
    SqlQuery drop(db, QStringLiteral("DELETE FROM school_settings WHERE key = ?"));
    for (const auto &[key, value] : std::as_const(filed)) {
        for (const AccountSettingName &name : kAccountSettings) {
            if (!key.startsWith(name.byUsername)) continue;
            const std::optional<int> owner = accountNamed(accounts, key.mid(name.byUsername.size()));
            QString reason;
            if (owner) {
                keep.add(accountSettingKey(name.setting, *owner)).add(value);
                if (!keep.exec(&reason)) return fail(error, reason);
            }
            drop.add(key);
            if (!drop.exec(&reason)) return fail(error, reason);
            break;
        }
    }
    SettingsStore::noteChanged();
    return true;
}

} // namespace

QString accountSettingKey(AccountSetting setting, int accountId) {
    for (const AccountSettingName &name : kAccountSettings)
        if (name.setting == setting) return name.byAccount + QString::number(accountId);
    return {};
}

bool carryAccountsOver(const QSqlDatabase &db, QString *error) {
    {
        // Nearly every open finds nothing to carry: it takes no write lock for that.
        SqlQuery due(db,
                     QStringLiteral("SELECT EXISTS (SELECT 1 FROM staff WHERE trim(network_username) = '') "
                                    "OR EXISTS (SELECT 1 FROM school_settings WHERE key GLOB "
                                    "'ai_personal_*' OR key GLOB 'ai_prefer_personal_*') AS due, "
                                    "EXISTS (SELECT 1 FROM pragma_function_list WHERE name = "
                                    "'quellora_contains') AS compares"));
        QString reason;
        if (!due.exec(&reason) || !due.next()) return fail(error, due.failed() ? due.errorText() : reason);
        if (!due.flag("due")) return true;
        // The binding compares names with the program's own text functions, which a connection
        // opened elsewhere (a backup's image) does not have yet.
        if (!due.flag("compares") && !registerTextFunctions(db))
            return fail(error, QStringLiteral("the text functions could not be added."));
    }
    TransactionGuard transaction(db);
    if (!transaction.isOpen()) return fail(error, transaction.openError());
    if (!carryLoginsOntoRows(db, error) || !fileSettingsUnderIds(db, error)) return false;
    QString reason;
    if (!transaction.commit(&reason)) return fail(error, reason);
    return true;
}

} // namespace quellora
