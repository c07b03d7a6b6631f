/*
 * Reads and writes single rows of school_settings by key, with module switches and the campus name
 * kept as ordinary rows beside the rest. The typed methods all go through getSetting and
 * setSetting.
 */
#include "core/database/DatabaseManager.h"

#include <QSqlQuery>
#include <QVariant>

namespace quellora {

QString DatabaseManager::getSetting(const QString &key, const QString &defaultValue) const {
    QSqlQuery query(database());
    query.prepare(QStringLiteral("SELECT value FROM school_settings WHERE key = ?"));
    query.addBindValue(key);
    // A key without a row and a query that fails both end in defaultValue, so a caller cannot tell
    // them apart here.
    if (query.exec() && query.next()) {
        const QString value = query.value(0).toString();
        // A stored '' comes back as a null QString; callers must see it as the empty text.
        return value.isNull() ? QString(QLatin1String("")) : value;
    }
    return defaultValue;
}

bool DatabaseManager::setSetting(const QString &key, const QString &value) {
    QSqlQuery query(database());
    query.prepare(QStringLiteral("INSERT INTO school_settings (key, value) VALUES (?, ?) "
                                 "ON CONFLICT(key) DO UPDATE SET value = excluded.value"));
    query.addBindValue(key);
    query.addBindValue(value);
    return query.exec();
}

bool DatabaseManager::isModuleEnabled(const QString &module, bool defaultValue) const {
    // The default is turned into the stored form first, so one comparison serves both cases. Only
    // "1" means on: a stored "true" or empty text reads as off.
    const QString value = getSetting(QStringLiteral("mod_%1").arg(module),
                                     defaultValue ? QStringLiteral("1") : QStringLiteral("0"));
    return value == QLatin1String("1");
}

void DatabaseManager::setModuleEnabled(const QString &module, bool enabled) {
    setSetting(QStringLiteral("mod_%1").arg(module), enabled ? QStringLiteral("1") : QStringLiteral("0"));
}

QString DatabaseManager::campusName() const {
    return getSetting(QStringLiteral("campus_name"), QStringLiteral("Main Campus"));
}

void DatabaseManager::setCampusName(const QString &name) {
    setSetting(QStringLiteral("campus_name"), name);
}

} // namespace quellora
