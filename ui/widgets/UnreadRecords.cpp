#include "ui/widgets/UnreadRecords.h"

#include "core/database/DataHelpers.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"

#include <QLoggingCategory>

#include <algorithm>

namespace quellora {

namespace {

Q_LOGGING_CATEGORY(lcUnread, "quellora.unread")

} // namespace

QString unreadRecordsText(const QString &what, const Failure &why) {
    // Refused because the desk was signed out: the records were not unreadable.
    if (why.is(EngineTrouble::SignedOut)) return why.text;
    return QStringLiteral("The %1 could not be read (%2). Please try again.").arg(what, failureReason(why));
}

void warnUnreadRecords(QWidget *parent, const QString &what, const Failure &why) {
    Prompts::instance()->warning(parent, QStringLiteral("Records Not Read"), unreadRecordsText(what, why));
}

UnreadNotice::UnreadNotice(const QString &objectName, QWidget *parent) : QLabel(parent) {
    setObjectName(objectName);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setStyleRole(this, "chip", "danger");
    hide();
}

bool UnreadNotice::note(const QString &what, const Failure &why) {
    const auto at =
        std::find_if(m_unread.begin(), m_unread.end(),
                     [&what](const std::pair<QString, Failure> &unread) { return unread.first == what; });
    const bool failed = !why.text.isEmpty();
    if (failed) qCWarning(lcUnread).noquote() << what << "not read:" << why.text;
    if (at != m_unread.end()) {
        if (failed)
            at->second = why;
        else
            m_unread.erase(at);
    } else if (failed) {
        m_unread.append({what, why});
    }
    showUnread();
    return failed;
}

void UnreadNotice::showUnread() {
    // Registers that failed for the same plain reason are named in one sentence.
    QList<std::pair<QStringList, QString>> byReason;
    for (const auto &[what, why] : std::as_const(m_unread)) {
        const QString reason = failureReason(why);
        auto same = std::find_if(byReason.begin(), byReason.end(),
                                 [&reason](const auto &group) { return group.second == reason; });
        if (same == byReason.end())
            byReason.append({{what}, reason});
        else
            same->first << what;
    }
    QStringList sentences;
    for (const auto &[names, reason] : std::as_const(byReason)) {
        QString named = names.constLast();
        if (names.size() > 1)
            named = QStringList(names.cbegin(), names.cend() - 1).join(QStringLiteral(", ")) +
                    QStringLiteral(" and the ") + named;
        sentences << QStringLiteral("The %1 could not be read (%2).").arg(named, reason);
    }
    setText(sentences.isEmpty() ? QString() : sentences.join(u' ') + QStringLiteral(" Please try again."));
    setVisible(!m_unread.isEmpty());
}

} // namespace quellora
