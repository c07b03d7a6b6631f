#include "core/accounts/AccountCarryOver.h"

#include "core/accounts/AccountSettings.h"
#include "core/accounts/UserStore.h"
#include "core/database/SettingsStore.h"
#include "core/database/SqlQuery.h"
#include "core/database/SqliteHandle.h"
#include "core/database/TransactionGuard.h"

#include <QHash>
#include <QList>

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

// The accounts an earlier version filed under that spelling.
QList<int> accountsFiledAs(const QList<Account> &accounts, const QString &filedAs) {
    QList<int> filed;
    for (const Account &account : accounts)
        if (canonicalUsername(account.username).toLower() == canonicalUsername(filedAs))
            filed.append(account.id);
    return filed;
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
            // What an earlier version kept for a username (trimmed, lower case) is the account's it
            // filed so. Two accounts whose names differ only in case were filed under one spelling
            // that neither can claim: the setting stays where it is, the head hears of the pair,
            // and it is given to nobody.
            const QList<int> owners = accountsFiledAs(accounts, key.mid(name.byUsername.size()));
            if (owners.size() > 1) break;
            QString reason;
            if (!owners.isEmpty()) {
                keep.add(accountSettingKey(name.setting, owners.first())).add(value);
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
    UserStore accounts(db, UserRecord());
    bool due = false;
    bool gathered = false;
    {
        // Nearly every open finds nothing to carry: it takes no write lock for that.
        SqlQuery read(db,
                      QStringLiteral("SELECT EXISTS (SELECT 1 FROM staff WHERE trim(network_username) = '') "
                                     "OR EXISTS (SELECT 1 FROM school_settings WHERE key GLOB "
                                     "'ai_personal_*' OR key GLOB 'ai_prefer_personal_*') AS due, "
                                     "EXISTS (SELECT 1 FROM school_settings WHERE key = "
                                     "'persons_logins_gathered' AND value = '1') AS gathered, "
                                     "EXISTS (SELECT 1 FROM pragma_function_list WHERE name = "
                                     "'quellora_contains') AS compares"));
        QString reason;
        if (!read.exec(&reason) || !read.next())
            return fail(error, read.failed() ? read.errorText() : reason);
        due = read.flag("due");
        gathered = read.flag("gathered");
        // The binding compares names with the program's own text functions, which a connection
        // opened elsewhere (a backup's image) does not have yet.
        if (!read.flag("compares") && !registerTextFunctions(db))
            return fail(error, QStringLiteral("the text functions could not be added."));
    }
    // A person's logins are gathered once for a file: what a head switches on again afterwards
    // stays on at every later open.
    if (!due && gathered) return true;
    if (!due) {
        // Accounts that cannot be read are no school without accounts: what opens the file next
        // asks for them and stops there, naming the damage. Nothing is gathered meanwhile.
        const Fetched<QList<PersonsLogins>> people = accounts.personsWithSeveralLogins();
        if (!people.ok()) return true;
    }
    TransactionGuard transaction(db);
    if (!transaction.isOpen()) return fail(error, transaction.openError());
    // The rows of a file from before rows named their logins name theirs first, so the gathering
    // finds each person's login through the row.
    if (!carryLoginsOntoRows(db, error)) return false;
    QString reason;
    if (!gathered) {
        SqlQuery mark(db, QStringLiteral("INSERT INTO school_settings (key, value) VALUES "
                                         "('persons_logins_gathered', '1') ON CONFLICT(key) DO UPDATE SET "
                                         "value = excluded.value"));
        if (!accounts.gatherPersonsLogins(&reason)) return fail(error, reason);
        if (!mark.exec(&reason)) return fail(error, reason);
    }
    if (!fileSettingsUnderIds(db, error)) return false;
    if (!transaction.commit(&reason)) return fail(error, reason);
    SettingsStore::noteChanged();
    return true;
}

} // namespace quellora
