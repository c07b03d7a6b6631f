/*
 * Takes the desk's sign-in number on construction and compares it later, unless made off the
 * application's thread or under an acting user.
 */
#include "core/database/DeskSessionMark.h"

#include "core/accounts/ActingUser.h"
#include "core/database/DatabaseManager.h"

#include <QCoreApplication>
#include <QThread>

namespace quellora {

DeskSessionMark::DeskSessionMark() {
    const QCoreApplication *application = QCoreApplication::instance();
    m_desk = application && QThread::currentThread() == application->thread() && !ActingUserScope::current();
    if (m_desk) m_signIns = DatabaseManager::instance()->deskSignIns();
}

bool DeskSessionMark::live() const {
    if (!m_desk) return true;
    const DatabaseManager *database = DatabaseManager::instance();
    // A sign-out reason ends the session even while the number still matches.
    return database->deskSignIns() == m_signIns && database->deskSignOutReason().isEmpty();
}

} // namespace quellora
