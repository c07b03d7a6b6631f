#pragma once

#include "core/database/Fetched.h"

#include <QLabel>
#include <QList>
#include <QString>

#include <utility>

class QWidget;

namespace quellora {

// Tells the person at the desk that records an action needs could not be read, naming them
// ("learner register") and why in plain words; the action then does nothing.
void warnUnreadRecords(QWidget *parent, const QString &what, const Failure &why);

// Whether the read failed, having told the desk so: a form is not opened on a list it could
// not read, and no empty choice stands for one.
template <typename T> bool unreadWarned(QWidget *parent, const Fetched<T> &read, const QString &what) {
    if (read.ok()) return false;
    warnUnreadRecords(parent, what, read.failure());
    return true;
}

// The sentence warnUnreadRecords shows, for a page that says it in a notice of its own.
QString unreadRecordsText(const QString &what, const Failure &why);

// One notice on a page for every register the page could not read, in place of a message box at
// each read (a refresh reads several times, and each box said the same) or an empty state that
// reads as a school with no records: a danger chip, hidden while every register was read, naming
// each one not read. The engine's words go to the log, never to the notice.
class UnreadNotice : public QLabel {
public:
    UnreadNotice(const QString &objectName, QWidget *parent);

    // The last read of what: failed for why, or read when why's text is empty. True when it failed.
    bool note(const QString &what, const Failure &why);
    template <typename T> bool note(const QString &what, const Fetched<T> &read) {
        return note(what, read.ok() ? Failure{} : read.failure());
    }
    bool anyUnread() const { return !m_unread.isEmpty(); }

private:
    void showUnread();

    // What could not be read and why, in the order first noted.
    QList<std::pair<QString, Failure>> m_unread;
};

} // namespace quellora
