#pragma once

#include "core/database/Fetched.h"

#include <QString>

class QWidget;

namespace quellora {

// Tells the person at the desk that records an action needs could not be read, naming them
// ("learner register") and why in plain words; the action then does nothing.
void warnUnreadRecords(QWidget *parent, const QString &what, const QString &why);

// Whether the read failed, having told the desk so: a form is not opened on a list it could
// not read, and no empty choice stands for one.
template <typename T> bool unreadWarned(QWidget *parent, const Fetched<T> &read, const QString &what) {
    if (read.ok()) return false;
    warnUnreadRecords(parent, what, read.why());
    return true;
}

// The sentence warnUnreadRecords shows, for a page that says it in a notice of its own.
QString unreadRecordsText(const QString &what, const QString &why);

} // namespace quellora
