#include "services/exams/ExamAnalyzerEngine.h"

#include "core/accounts/AccountSettings.h"
#include "core/accounts/UserStore.h"
#include "core/audit/AuditTrail.h"
#include "core/database/DataHelpers.h"
#include "core/database/DatabaseManager.h"
#include "core/database/TransactionGuard.h"
#include "core/security/AccessPolicy.h"
#include "core/security/MachineKey.h"
#include "services/messaging/SecretMask.h"

#include <initializer_list>
#include <tuple>

namespace quellora {

namespace {

const QString kUniversalProvider = QStringLiteral("ai_universal_provider");
const QString kUniversalKey = QStringLiteral("ai_universal_api_key");
const QString kUniversalModel = QStringLiteral("ai_universal_model");
const QString kTeachersAllowed = QStringLiteral("ai_allow_teachers_universal");

QString flagText(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

bool flagOn(const QString &stored) {
    return stored == QLatin1String("1");
}

bool present(const QString &key) {
    return !key.trimmed().isEmpty();
}

// The account name personal settings are asked for by, blanks aside and in the composed form.
// Its case is kept: two accounts whose names differ only in case are two people, and the one
// spelt exactly so is found first.
QString normalizedAiAccount(const QString &username) {
    const QString account = canonicalUsername(username);
    return account.isEmpty() ? QStringLiteral("admin") : account;
}

// Whether the acting user is that account itself, by its id: a name in another case is
// another person's account.
bool isOwnAccount(const UserRecord &acting, const UserRecord &account) {
    if (acting.id > 0) return acting.id == account.id;
    return !acting.username.isEmpty() &&
           canonicalUsername(acting.username) == canonicalUsername(account.username);
}

// A secret stored at another workstation: there, not here, it can be read.
bool storedElsewhere(const QString &stored, const QString &decrypted) {
    return !stored.trimmed().isEmpty() && decrypted.isEmpty();
}

// The account of that name whose personal settings these are (they are filed under its id);
// none when no account has the name.
Fetched<std::optional<UserRecord>> personalAccount(const QString &account) {
    return DatabaseManager::instance()->accounts().findAccount(account);
}

// One settings row of a save: a secret is encrypted or the save refused.
struct SettingWrite {
    QString key;
    QString value;
    bool secret = false;
};

// Writes the rows and the audit entry in one transaction, so the trail names exactly the
// settings that are stored. what names the save in the reasons it gives. headRefusal, when
// given, makes the save a head's: the acting account as the file holds it now, asked under the
// write lock, so a head demoted or disabled at another desk is refused (its words for a role
// that is no head's).
bool writeAudited(const QList<SettingWrite> &writes, const QString &action, const QString &details,
                  const QString &what, QString *error, const QString &headRefusal = QString()) {
    const auto refuse = [&](const QString &reason) {
        if (error) *error = QStringLiteral("%1 not saved: %2").arg(what, reason);
        return false;
    };
    DatabaseManager *database = DatabaseManager::instance();
    TransactionGuard transaction(database->database());
    if (!transaction.isOpen()) return refuse(transaction.openError());
    if (!headRefusal.isEmpty() &&
        !database->accounts().checkActingHead(error, [&headRefusal](const QString &) { return headRefusal; }))
        return false;
    for (const SettingWrite &write : writes) {
        QString reason;
        if (write.secret) {
            if (!database->setSecretSetting(write.key, write.value, &reason)) return refuse(reason);
        } else if (!database->setSetting(write.key, write.value)) {
            return refuse(QStringLiteral("the database refused the change."));
        }
    }
    QString reason;
    if (!database->auditTrail().append(action, details, &reason)) return refuse(reason);
    if (!transaction.commit(&reason)) return refuse(reason);
    return true;
}

} // namespace

QString ExamAnalyzerEngine::maskApiKey(const QString &key) {
    if (!present(key)) return QStringLiteral("(Not Configured)");
    return maskSecret(key);
}

bool ExamAnalyzerEngine::saveSchoolAiSettings(const QString &provider, const QString &apiKey,
                                              const QString &model, bool allowTeachers, QString *error) {
    if (!AccessPolicy::isPrincipalOrAdmin(DatabaseManager::instance()->actingUser().role)) {
        if (error) *error = AccessPolicy::schoolAiKeyRefusal();
        return false;
    }
    const QList<SettingWrite> writes = {
        {kUniversalProvider, trimmedOrEmpty(provider)},
        {kUniversalKey, trimmedOrEmpty(apiKey), true},
        {kUniversalModel, trimmedOrEmpty(model)},
        {kTeachersAllowed, flagText(allowTeachers)},
    };
    return writeAudited(
        writes, QStringLiteral("AI_CONFIG"),
        QStringLiteral("Updated School AI Settings (%1 / %2, Teachers Allowed: %3)")
            .arg(provider, model, allowTeachers ? QStringLiteral("YES") : QStringLiteral("NO")),
        QStringLiteral("School AI settings"), error, AccessPolicy::schoolAiKeyRefusal());
}

bool ExamAnalyzerEngine::savePersonalAiSettings(const QString &username, const QString &provider,
                                                const QString &apiKey, const QString &model,
                                                bool preferPersonal, QString *error) {
    const QString account = normalizedAiAccount(username);
    const UserRecord acting = DatabaseManager::instance()->actingUser();
    if (!AccessPolicy::mayChangePersonalAiKey(acting.role, acting.username, account)) {
        if (error) *error = AccessPolicy::personalAiKeyRefusal();
        return false;
    }
    const QString what = QStringLiteral("Personal AI settings for %1").arg(account);
    // Filed under the account's id: a key kept for a name would pass to whoever is given the
    // name next, and be lost to its owner by a rename.
    const Fetched<std::optional<UserRecord>> owner = personalAccount(account);
    if (!owner.ok() || !owner.value()) {
        if (error)
            *error = QStringLiteral("%1 not saved: %2")
                         .arg(what, owner.ok() ? QStringLiteral("no user account is named %1.").arg(account)
                                               : owner.why());
        return false;
    }
    const int id = owner.value()->id;
    // Named in the entry as the account is stored, whatever case it was asked for in.
    const QString &stored = owner.value()->username;
    const QList<SettingWrite> writes = {
        {accountSettingKey(AccountSetting::AiProvider, id), trimmedOrEmpty(provider)},
        {accountSettingKey(AccountSetting::AiKey, id), trimmedOrEmpty(apiKey), true},
        {accountSettingKey(AccountSetting::AiModel, id), trimmedOrEmpty(model)},
        {accountSettingKey(AccountSetting::AiPrefersPersonal, id), flagText(preferPersonal)},
    };
    return writeAudited(
        writes, QStringLiteral("AI_TEACHER_KEY"),
        QStringLiteral("Updated Personal AI Settings for %1 (%2 / %3)").arg(stored, provider, model),
        QStringLiteral("Personal AI settings for %1").arg(stored), error,
        // Anyone's but one's own is a head's.
        isOwnAccount(acting, *owner.value()) ? QString() : AccessPolicy::personalAiKeyRefusal());
}

Fetched<AiProviderProfile> ExamAnalyzerEngine::resolveAiProvider(const QString &username) const {
    const DatabaseManager *database = DatabaseManager::instance();
    AiProviderProfile profile;
    profile.username = normalizedAiAccount(username.isEmpty() ? database->actingUser().username : username);
    // The personal settings are the account's of that name, filed under its id; a name no
    // account holds has none.
    const Fetched<std::optional<UserRecord>> owner = personalAccount(profile.username);
    if (!owner.ok()) return failedAs<AiProviderProfile>(owner);
    // The account's name as it is stored, whatever case it was asked for in.
    if (owner.value()) profile.username = owner.value()->username;
    const auto personalKey = [&owner](AccountSetting setting) {
        return owner.value() ? accountSettingKey(setting, owner.value()->id) : QString();
    };
    // Each setting as stored, its default when absent. One that could not be read fails the
    // profile: in its place a default would share the school's key with every teacher, or send
    // a school that holds a key to the built-in bank without a word.
    QString teachersAllowed;
    QString preferPersonal;
    const std::initializer_list<std::tuple<QString, QString, QString *>> settings = {
        {kUniversalProvider, QStringLiteral("Google Gemini"), &profile.universalProvider},
        {kUniversalKey, QString(), &profile.universalApiKey},
        {kUniversalModel, QStringLiteral("gemini-2.5-flash"), &profile.universalModel},
        {kTeachersAllowed, QStringLiteral("1"), &teachersAllowed},
        {personalKey(AccountSetting::AiProvider), QStringLiteral("Google Gemini"), &profile.personalProvider},
        {personalKey(AccountSetting::AiKey), QString(), &profile.personalApiKey},
        {personalKey(AccountSetting::AiModel), QStringLiteral("gemini-2.5-pro"), &profile.personalModel},
        {personalKey(AccountSetting::AiPrefersPersonal), QStringLiteral("0"), &preferPersonal}};
    for (const auto &[key, fallback, into] : settings) {
        if (key.isEmpty()) {
            *into = fallback;
            continue;
        }
        const Fetched<QString> stored = database->readSetting(key, fallback);
        if (!stored.ok()) return failedAs<AiProviderProfile>(stored);
        *into = stored.value();
    }
    const QString storedSchoolKey = profile.universalApiKey;
    const QString storedPersonalKey = profile.personalApiKey;
    profile.universalApiKey = decryptSettingValue(storedSchoolKey);
    profile.personalApiKey = decryptSettingValue(storedPersonalKey);
    // A key saved at another desk of the school reads as none here; the desk says so rather than
    // pass it over in silence.
    profile.universalKeyElsewhere = storedElsewhere(storedSchoolKey, profile.universalApiKey);
    profile.personalKeyElsewhere = storedElsewhere(storedPersonalKey, profile.personalApiKey);
    profile.teachersAllowedUniversal = flagOn(teachersAllowed);
    profile.preferPersonal = flagOn(preferPersonal);

    const bool personal = present(profile.personalApiKey);
    const bool school = present(profile.universalApiKey);
    // A preferred personal key beats everything; otherwise a shared school key beats a personal one.
    if (profile.preferPersonal && personal)
        profile.keySource = AiKeySource::personalTeacherKey();
    else if (profile.teachersAllowedUniversal && school)
        profile.keySource = AiKeySource::universalSchoolKey();
    else if (personal)
        profile.keySource = AiKeySource::personalTeacherKey();
    else
        profile.keySource = AiKeySource::builtinCurriculumAi();

    if (profile.keySource == AiKeySource::personalTeacherKey()) {
        profile.activeProvider = profile.personalProvider;
        profile.activeModel = profile.personalModel;
        profile.maskedKey = maskApiKey(profile.personalApiKey);
    } else if (profile.keySource == AiKeySource::universalSchoolKey()) {
        profile.activeProvider = profile.universalProvider;
        profile.activeModel = profile.universalModel;
        profile.maskedKey = maskApiKey(profile.universalApiKey);
    } else {
        profile.activeProvider = QStringLiteral("Built-in Curriculum Question Generator");
        profile.activeModel = QStringLiteral("curriculum-question-bank");
        profile.maskedKey = QStringLiteral("LUGKPSY-GPHOL");
    }
    // Only its owner and a head read an account's key: another account in another case of the
    // same name is another person.
    const UserRecord acting = database->actingUser();
    if (owner.value() && !isOwnAccount(acting, *owner.value()) &&
        !AccessPolicy::isPrincipalOrAdmin(acting.role))
        profile.personalApiKey.clear();
    return Fetched<AiProviderProfile>::rows(std::move(profile));
}

QString ExamAnalyzerEngine::keySavedElsewhereText(const AiProviderProfile &profile) {
    QStringList lines;
    if (profile.personalKeyElsewhere)
        lines << QStringLiteral("The personal AI key of @%1 was saved at another workstation and can be read "
                                "only there. Save it again here to use it at this desk.")
                     .arg(profile.username);
    if (profile.universalKeyElsewhere)
        lines << QStringLiteral("The school's AI key was saved at another workstation and can be read only "
                                "there. Save it again here to use it at this desk.");
    return lines.join(QLatin1Char(' '));
}

} // namespace quellora
