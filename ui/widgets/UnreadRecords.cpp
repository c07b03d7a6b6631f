#include "ui/widgets/UnreadRecords.h"

#include "core/database/DataHelpers.h"
#include "ui/widgets/Prompts.h"

namespace quellora {

QString unreadRecordsText(const QString &what, const QString &why) {
    return QStringLiteral("The %1 could not be read (%2). Please try again.").arg(what, failureReason(why));
}

void warnUnreadRecords(QWidget *parent, const QString &what, const QString &why) {
    Prompts::instance()->warning(parent, QStringLiteral("Records Not Read"), unreadRecordsText(what, why));
}

} // namespace quellora
