#pragma once

#include "core/database/Fetched.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace quellora::latex {

// How every typeset document opens: an A4 article in sans serif (TeX Gyre where it is
// installed, the standard fonts otherwise) with colour.
inline QString documentPreamble() {
    return QStringLiteral(R"TEX(\documentclass[10pt,a4paper]{article}
\IfFileExists{tgtermes.sty}{\usepackage{tgtermes}}{}
\IfFileExists{tgheros.sty}{\usepackage{tgheros}}{}
\renewcommand{\familydefault}{\sfdefault}
\usepackage{color}
)TEX");
}

// Puts values[n - 1] in place of every %n of the template (n from 1 to 99, read as QString::arg
// reads it) in a single pass. Filling stage by stage with arg() would scan the inserted texts
// again, so a remark holding "%2" (escaped as "\%2") would pull another field into itself.
QString fillPlaceholders(const QString &templateText, const QStringList &values);

// A school setting as the documents print it: from the profile withSchoolProfile read (its
// default when the key was never written), then escaped.
QString escapedSetting(const QString &key, const QString &defaultValue = QString());

// What build makes of the school's profile, read once before it runs; a failure, with its
// sentence, when the settings could not be read: no source is headed with a made-up school.
Fetched<QString> withSchoolProfile(const std::function<QString()> &build);

} // namespace quellora::latex
