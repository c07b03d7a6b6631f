#pragma once

// How the welfare writers complete the texts of a record before they bind them.

#include "core/accounts/UserRecord.h"
#include "core/database/DataHelpers.h"
#include "core/util/Clock.h"

#include <QString>

namespace quellora::welfare {

// The default replaces only an empty text (a text of blanks is kept, and stored empty once
// trimmed); whichever is chosen is trimmed.
inline QString orDefault(const QString &text, const QString &fallback) {
    return trimmedOrEmpty(text.isEmpty() ? fallback : text);
}

// Who recorded a welfare event: the caller's name, else the acting user's full name, else
// the role that usually does it.
inline QString recorder(const QString &own, const UserRecord &actor, const QString &role) {
    return orDefault(own, actor.fullName.isEmpty() ? role : actor.fullName);
}

inline QString isoToday() {
    return Clock::currentDate().toString(Qt::ISODate);
}

} // namespace quellora::welfare
