/*
 * Turns numbered LaTeX templates into finished sources. A builder runs inside withSchoolProfile,
 * reads its settings through escapedSetting and hands all its values to fillPlaceholders. That
 * last step escapes nothing, so each value must arrive already escaped or be meant as LaTeX.
 */
#include "documents/latex/LatexTemplate.h"

#include "documents/kit/SchoolProfile.h"
#include "documents/latex/LatexCompiler.h"
#include "documents/latex/LatexSources.h"

namespace quellora::latex {

namespace {
bool isAsciiDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
} // namespace

QString fillPlaceholders(const QString &templateText, const QStringList &values) {
    QString filled;
    filled.reserve(templateText.size() + 64 * values.size());
    const qsizetype length = templateText.size();
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = templateText.at(i);
        if (c == u'%' && i + 1 < length && isAsciiDigit(templateText.at(i + 1))) {
            qsizetype end = i + 1;
            int number = 0;
            // Reads at most two digits, so %123 is value 12 followed by a plain 3. A number
            // outside the list is copied as typed: with 8 values, %9 stays %9.
            while (end < length && end < i + 3 && isAsciiDigit(templateText.at(end)))
                number = number * 10 + (templateText.at(end++).unicode() - u'0');
            if (number >= 1 && number <= values.size()) {
                filled += values.at(number - 1);
                // end is already past the last digit, and the loop adds one more.
                i = end - 1;
                continue;
            }
        }
        filled += c;
    }
    return filled;
}

QString escapedSetting(const QString &key, const QString &defaultValue) {
    return latexEscape(paintedSetting(key, defaultValue));
}

Fetched<QString> withSchoolProfile(const std::function<QString()> &build) {
    // Through the documents' profile cache: the studio rebuilds a source on every keystroke.
    const Fetched<SchoolProfile> school = readSchoolProfile();
    if (!school.ok())
        return Fetched<QString>::failed(
            unreadSchoolProfileText(school, QStringLiteral("no LaTeX source was made")));
    // Must stay alive until build returns, because the settings build reads come from this
    // profile.
    const PaintedSchool painted(school.value());
    return Fetched<QString>::rows(build());
}

} // namespace quellora::latex

namespace quellora {

QString shownLatexSource(const Fetched<QString> &source) {
    return source.ok() ? source.value() : QStringLiteral("% ") + source.why() + QLatin1Char('\n');
}

} // namespace quellora
