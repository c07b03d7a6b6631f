#pragma once

#include <QString>

namespace quellora {

// The username last signed in at this workstation's start-up window, kept beside the
// workstation's own data rather than in the school file: a name remembered in the file would
// greet every desk with whoever signed in at any of them, and a colleague's password typed under
// it counts a failed attempt against that account. Empty when none was kept, or it cannot be read.
QString rememberedDeskUsername();
// Keeps the name for the next start-up here (empty forgets it); false when it could not be written.
bool rememberDeskUsername(const QString &username);

} // namespace quellora
