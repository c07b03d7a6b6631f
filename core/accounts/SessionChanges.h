#pragma once

#include <QString>

namespace quellora {

// What changed an account since a session began, when the account stands as it did then: the
// file notes each change's kind with the counter it gave ("12:r;13:r;"), the last few kept. The
// sentence that signs the desk out says what happened: a role changed and set back, a rename
// and back, a switch off and on. Changes the note does not cover (an earlier version wrote them,
// or older ones were dropped) are told without a kind.
QString changedBackSentence(const QString &kinds, qint64 sessionChangesAtSignIn, qint64 sessionChangesNow,
                            const QString &role, const QString &username);

} // namespace quellora
