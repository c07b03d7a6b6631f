#include "core/database/DatabaseManager.h"

#include "core/curriculum/CurriculumRegistry.h"
#include "core/curriculum/LocalizationManager.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QStandardPaths>

namespace quellora {

DatabaseManager *DatabaseManager::instance() {
    static DatabaseManager manager;
    return &manager;
}

QSqlDatabase DatabaseManager::database() const {
    return QSqlDatabase::database(m_connectionName);
}

bool DatabaseManager::isOpen() const {
    return QSqlDatabase::contains(m_connectionName) &&
           QSqlDatabase::database(m_connectionName, false).isOpen();
}

bool DatabaseManager::isSandboxOpen() const {
    return !m_primaryDatabasePath.isEmpty() && m_primaryDatabasePath != m_databasePath;
}

QString DatabaseManager::defaultDatabaseFolder() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (folder.isEmpty()) folder = QDir::homePath() + QStringLiteral("/.local/share/Quellora");
    return folder;
}

bool DatabaseManager::openDatabase(const QString &path) {
    if (QSqlDatabase::contains(m_connectionName)) {
        const bool open = QSqlDatabase::database(m_connectionName, false).isOpen();
        if (open && (path.isEmpty() || path == m_databasePath)) return true;
        closeDatabase();
    }

    if (!path.isEmpty()) {
        m_databasePath = path;
        QDir().mkpath(QFileInfo(path).absolutePath());
    } else {
        const QString folder = defaultDatabaseFolder();
        // The folder also holds the per-machine key, so it is made owner-only from the start.
        if (!QFileInfo(folder).isDir() && QDir().mkpath(QFileInfo(folder).absolutePath()))
            QDir().mkdir(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_databasePath = folder + QStringLiteral("/quellora_standalone.sqlite3");
    }

    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
        db.setDatabaseName(m_databasePath);
        if (!db.open()) return false;

        QSqlQuery pragma(db);
        pragma.exec(QStringLiteral("PRAGMA journal_mode = WAL;"));
        pragma.exec(QStringLiteral("PRAGMA synchronous = NORMAL;"));
        pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON;"));
        pragma.exec(QStringLiteral("PRAGMA temp_store = MEMORY;"));
        pragma.exec(QStringLiteral("PRAGMA cache_size = -16384;"));
    }

    if (!createSchema()) return false;

    const QList<std::pair<QString, QString>> defaults = {
        {QStringLiteral("academic_year"), QString::number(QDate::currentDate().year())},
        {QStringLiteral("current_term"), QStringLiteral("Term 1")},
        {QStringLiteral("campus_name"), QStringLiteral("Main Campus")},
        {QStringLiteral("school_registered"), QStringLiteral("0")},
    };
    for (const auto &[key, value] : defaults) {
        if (getSetting(key, QLatin1String("")).isEmpty()) setSetting(key, value);
    }
    return true;
}

void DatabaseManager::closeDatabase() {
    if (!QSqlDatabase::contains(m_connectionName)) return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool DatabaseManager::reopenDatabase(QString *error) {
    if (m_primaryDatabasePath.isEmpty() || m_primaryDatabasePath == m_databasePath) {
        m_sandboxLabel.clear();
        return true;
    }

    const QString sandboxPath = m_databasePath;
    closeDatabase();
    QFile::remove(sandboxPath);
    QFile::remove(sandboxPath + QStringLiteral("-wal"));
    QFile::remove(sandboxPath + QStringLiteral("-shm"));

    if (!openDatabase(m_primaryDatabasePath)) {
        if (error) *error = QStringLiteral("Failed to re-open primary school database.");
        return false;
    }
    reloadSchoolPreferences();
    m_sandboxLabel.clear();
    return true;
}

void DatabaseManager::reloadSchoolPreferences() {
    CurriculumRegistry::instance()->loadCurriculumSettings();
    LocalizationManager::instance()->loadLocaleSettings();
}

} // namespace quellora
