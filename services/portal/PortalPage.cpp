#include "services/portal/PortalPage.h"

#include "core/database/DatabaseManager.h"
#include "services/portal/SchoolLanServer.h"

#include <QFile>

namespace quellora {

const QString &portalPageTemplate() {
    static const QString page = [] {
        QFile file(QStringLiteral(":/portal/PortalPage.html"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }();
    return page;
}

QByteArray SchoolLanServer::portalHtml() const {
    DatabaseManager *db = DatabaseManager::instance();
    // A name that could not be read shows as "—", never as a made-up school.
    const QString school =
        shownOrDash(db->getSetting(QStringLiteral("school_name"), QStringLiteral("Registered School")))
            .toHtmlEscaped();
    const QString campus =
        shownOrDash(db->getSetting(QStringLiteral("campus_name"), QStringLiteral("Main Campus")))
            .toHtmlEscaped();
    // Both in one pass: a school name that itself holds "%2" is not filled in again.
    return portalPageTemplate().arg(school, campus).toUtf8();
}

} // namespace quellora
