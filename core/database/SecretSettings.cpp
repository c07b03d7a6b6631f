/*
 * Stores and reads settings that must not lie in the table as plain text, encrypting on the way
 * into setSetting and decrypting what getSetting returns.
 */
#include "core/database/DatabaseManager.h"
#include "core/security/MachineKey.h"

namespace quellora {

bool DatabaseManager::setSecretSetting(const QString &key, const QString &value, QString *error) {
    bool encrypted = false;
    const QString stored = encryptSettingValue(value, &encrypted);
    // Checked before setSetting, so a failed encryption leaves the row already stored under the
    // key as it was.
    if (!encrypted) {
        if (error)
            *error =
                QStringLiteral("The secret could not be encrypted on this workstation, so it was not saved.");
        return false;
    }
    if (!setSetting(key, stored)) {
        if (error) *error = QStringLiteral("The setting could not be saved.");
        return false;
    }
    return true;
}

QString DatabaseManager::getSecretSetting(const QString &key, const QString &defaultValue) const {
    return decryptSettingValue(getSetting(key, defaultValue));
}

} // namespace quellora
