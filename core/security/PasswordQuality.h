#pragma once

#include <QString>

namespace quellora {

// Why a password a person chose is among those guessed first (a dictionary word, a keyboard run,
// a word with digits added), as the desktop's own password checker judges it against cracklib's
// word list; empty when it is not. username, when given, is refused inside the password too.
QString commonPasswordBreach(const QString &password, const QString &username = QString());

} // namespace quellora
