#pragma once

#include <QString>

namespace quellora {

// Empty, or why a username cannot be saved, naming the character: a letter of another script
// among Latin ones (a Cyrillic "а" in "kаmau"), a format or zero-width character, or a blank
// inside. Each reads as another name, or as the same name as another account, so a person would
// sign in as someone else's login or a colleague could hold one that looks like theirs.
QString lookAlikeUsernameRefusal(const QString &username);

} // namespace quellora
