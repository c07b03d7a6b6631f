#pragma once

#include <QString>
#include <QStringList>

namespace quellora::detail {

// Curriculum and subject texts are typed by people, so keyword rules compare plain
// substrings without regard to case.
inline bool containsAny(const QString &text, const QStringList &needles) {
    for (const QString &needle : needles) {
        if (text.contains(needle, Qt::CaseInsensitive)) return true;
    }
    return false;
}

} // namespace quellora::detail
