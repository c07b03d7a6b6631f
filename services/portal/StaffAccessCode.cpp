#include "services/portal/StaffAccessCode.h"

#include "core/accounts/UserStore.h"
#include "core/audit/AuditTrail.h"
#include "core/database/SettingsStore.h"
#include "core/database/TransactionGuard.h"
#include "core/security/Crypto.h"
#include "core/security/MachineKey.h"

#include <QStringList>

namespace quellora {

namespace {

const QLatin1String kCodeSetting("lan_pairing_token");
const QLatin1String kCheckSetting("lan_pairing_token_check");
const QLatin1String kCheckScheme("hmac-sha256");
// Shorter than this, a stored code is none (as an earlier version read it).
constexpr int kMinCodeLength = 12;

QString unsavedText() {
    return QStringLiteral("The new Staff Access Code could not be saved.");
}

// "hmac-sha256:<salt>:<mac>", hexadecimal: a code of 64 random bits cannot be found from it.
QString checkOf(const QString &code, const QByteArray &salt) {
    return QStringList{kCheckScheme, QString::fromLatin1(salt.toHex()),
                       QString::fromLatin1(hmacSha256(salt, code.toUtf8()).toHex())}
        .join(QLatin1Char(':'));
}

bool matchesCheck(const QString &code, const QString &check) {
    const QStringList parts = check.split(QLatin1Char(':'));
    if (parts.size() != 3 || parts.at(0) != kCheckScheme) return false;
    const QByteArray salt = QByteArray::fromHex(parts.at(1).toLatin1());
    return !salt.isEmpty() && constantTimeEquals(checkOf(code, salt).toLatin1(), check.toLatin1());
}

bool refuse(QString *error, const QString &text) {
    if (error) *error = text;
    return false;
}

} // namespace

bool StaffAccessCode::keep(const QString &code, QString *error) const {
    SettingsStore settings(m_db);
    const QByteArray salt = randomBytes(16);
    if (code.isEmpty() || salt.isEmpty()) return refuse(error, unsavedText());
    // Never in the clear: a desk that cannot encrypt keeps no code rather than a readable one.
    if (!settings.setSecretValue(kCodeSetting, code, error)) return false;
    return settings.setValue(kCheckSetting, checkOf(code, salt)) || refuse(error, unsavedText());
}

bool StaffAccessCode::ensure(QString *error) const {
    const Fetched<QString> kept = SettingsStore(m_db).read(kCheckSetting);
    if (!kept.ok()) return refuse(error, kept.why());
    if (!kept.value().isEmpty()) return true;
    // Two desks starting at once: the second finds the first's code and keeps it.
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, transaction.openError());
    SettingsStore settings(m_db);
    const Fetched<QString> check = settings.read(kCheckSetting);
    const Fetched<QString> stored = settings.read(kCodeSetting);
    if (!check.ok() || !stored.ok()) return refuse(error, check.ok() ? stored.why() : check.why());
    if (!check.value().isEmpty()) return true;
    const QString code = decryptSettingValue(stored.value());
    if (code.trimmed().size() >= kMinCodeLength) {
        // The code an earlier version kept, readable on this machine: the school's still.
        const QByteArray salt = randomBytes(16);
        if (salt.isEmpty() || !settings.setValue(kCheckSetting, checkOf(code, salt)))
            return refuse(error, unsavedText());
        return transaction.commit(error);
    }
    if (!keep(randomHex(8).toUpper(), error)) return false;
    // A code an earlier version kept that this machine cannot read is replaced here: the phones
    // paired with it are turned away from now on, so the trail says when and why, as for a New
    // Code pressed by a head. A school that held no code only gets its first.
    if (!stored.value().isEmpty() &&
        !AuditTrail(m_db, QString())
             .append(
                 QStringLiteral("STAFF_ACCESS_CODE_REPLACED"),
                 QStringLiteral("Replaced the Staff Access Code of the phone portal: the code an earlier "
                                "version kept was made at another workstation and cannot be checked here"),
                 error))
        return false;
    return transaction.commit(error);
}

Fetched<QString> StaffAccessCode::shown() const {
    const SettingsStore settings(m_db);
    const Fetched<QString> check = settings.read(kCheckSetting);
    if (!check.ok()) return check;
    const Fetched<QString> stored = settings.read(kCodeSetting);
    if (!stored.ok()) return stored;
    // Made at another workstation, it reads as nothing here; a code of this desk's that another
    // desk has since replaced no longer passes the check, and is not shown as the school's.
    const QString code = decryptSettingValue(stored.value());
    return Fetched<QString>::rows(!code.isEmpty() && matchesCheck(code, check.value()) ? code : QString());
}

Fetched<QString> StaffAccessCode::shownTo(const UserRecord &actor) const {
    QString refusal;
    const auto notHead = [](const QString &) {
        return QStringLiteral(
            "The Staff Access Code is shown only to a signed-in principal or administrator.");
    };
    if (!UserStore(m_db, actor).checkActingHead(&refusal, notHead)) return Fetched<QString>::failed(refusal);
    ensure();
    return shown();
}

Fetched<bool> StaffAccessCode::accepts(const QString &typed) const {
    const Fetched<QString> check = SettingsStore(m_db).read(kCheckSetting);
    if (!check.ok()) return failedAs<bool>(check);
    return Fetched<bool>::rows(!typed.isEmpty() && matchesCheck(typed, check.value()));
}

Fetched<QString> StaffAccessCode::stamp() const {
    return SettingsStore(m_db).read(kCheckSetting);
}

bool StaffAccessCode::replace(const UserRecord &actor, QString *error) const {
    const UserStore accounts(m_db, actor);
    TransactionGuard transaction(m_db);
    if (!transaction.isOpen()) return refuse(error, unsavedText());
    if (!accounts.checkActingHead(error)) return false;
    if (!keep(randomHex(8).toUpper(), error)) return false;
    if (!AuditTrail(m_db, actor.username)
             .append(QStringLiteral("STAFF_ACCESS_CODE_REPLACED"),
                     QStringLiteral("Replaced the Staff Access Code of the phone portal")) ||
        !transaction.commit())
        return refuse(error, unsavedText());
    return true;
}

} // namespace quellora
