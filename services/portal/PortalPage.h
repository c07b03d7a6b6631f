#pragma once

#include <QString>

namespace quellora {

// The portal's one web page as the program holds it: markup, style sheet and script in one
// document, with "%1" standing for the school's name and "%2" for the campus.
const QString &portalPageTemplate();

} // namespace quellora
