/*
 * Builds the sentence a signed-out desk shows from the note of changes: it gathers the counters
 * and kinds that fall after the sign-in, and names a kind only when no counter is missing and all
 * are of that kind.
 */
#include "core/accounts/SessionChanges.h"

#include <QSet>
#include <QStringList>

namespace quellora {

QString changedBackSentence(const QString &kinds, qint64 sessionChangesAtSignIn, qint64 sessionChangesNow,
                            const QString &role, const QString &username) {
    QSet<qint64> noted;
    QSet<QChar> changed;
    for (const QString &entry : kinds.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype colon = entry.indexOf(u':');
        bool number = false;
        // The oldest entry may have lost its head when the note was cut to size.
        const qint64 counter = colon > 0 ? entry.left(colon).toLongLong(&number) : 0;
        // An entry cut down to ":r" leaves number false; "12:r" cut to "2:r" reads as 2, which a
        // sign-in at 11 rules out.
        if (!number || counter <= sessionChangesAtSignIn || counter > sessionChangesNow) continue;
        noted.insert(counter);
        for (const QChar kind : entry.mid(colon + 1))
            changed.insert(kind);
    }
    // Counters in the set are distinct and in range, so equal sizes mean no gap: from 11 to 13
    // both 12 and 13 are needed, and 13 alone gives 1 against 2.
    const bool whole =
        sessionChangesAtSignIn >= 0 && noted.size() == sessionChangesNow - sessionChangesAtSignIn;
    const QString ended =
        QStringLiteral(", so nothing more is saved under that session: you have been signed "
                       "out. Sign in again.");
    if (whole && changed == QSet<QChar>{u'r'})
        return QStringLiteral("Your role was changed at another desk since you signed in and is %1 again, as "
                              "it was")
                   .arg(role) +
               ended;
    if (whole && changed == QSet<QChar>{u'u'})
        return QStringLiteral("Your user account was renamed at another desk since you signed in and renamed "
                              "back to %1")
                   .arg(username) +
               ended;
    if (whole && changed == QSet<QChar>{u'a'})
        return QStringLiteral("Your user account was switched off at another desk since you signed in and "
                              "switched on again") +
               ended;
    if (whole && changed == QSet<QChar>{u'p'})
        return QStringLiteral("Your password was set by someone else at another desk since you signed in") +
               ended;
    // Reached on a gap, mixed kinds such as r with u, an unlisted letter, or an empty note.
    return QStringLiteral("Your user account was changed at another desk since you signed in (switched off, "
                          "renamed or given another role, then back)") +
           ended;
}

} // namespace quellora
