#include "core/util/Figures.h"

#include <QLocale>
#include <QStringList>
#include <QStringView>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quellora {

FigureReading readFigureText(const QString &text, const QLocale &locale, int decimals) {
    QString figure = text.trimmed();
    if (figure.isEmpty()) return {std::nullopt, FigureFault::Empty};
    const QString point = locale.decimalPoint();
    const QString group = locale.groupSeparator();
    const QString minus = locale.negativeSign();
    bool negative = false;
    if (figure.startsWith(minus)) {
        negative = true;
        figure.remove(0, minus.size());
    } else if (figure.startsWith(u'-')) {
        negative = true;
        figure.remove(0, 1);
    }
    // Every character a digit, the decimal point or the group separator.
    QString whole, fraction;
    int points = 0;
    bool grouped = false, groupAfterPoint = false;
    for (qsizetype at = 0; at < figure.size();) {
        const QChar ch = figure.at(at);
        if (ch.isDigit()) {
            (points ? fraction : whole) += QChar(u'0' + ch.digitValue());
            ++at;
        } else if (QStringView(figure).mid(at).startsWith(point)) {
            ++points;
            at += point.size();
        } else if (!group.isEmpty() && QStringView(figure).mid(at).startsWith(group)) {
            // Marked where it stands in the whole part, to check the groups it makes.
            if (points)
                groupAfterPoint = true;
            else
                whole += u'|';
            grouped = grouped || !points;
            at += group.size();
        } else {
            return {std::nullopt, FigureFault::NotDigits};
        }
    }
    if (points > 1) return {std::nullopt, FigureFault::DecimalPoints};
    if (whole.isEmpty() && fraction.isEmpty()) return {std::nullopt, FigureFault::NoDigits};
    if (groupAfterPoint) return {std::nullopt, FigureFault::LooseSeparator};
    if (grouped) {
        // "1,234,567": one to three digits first, then groups of exactly three.
        const QStringList groups = whole.split(u'|');
        if (groups.first().isEmpty() || groups.first().size() > 3)
            return {std::nullopt, FigureFault::LooseSeparator};
        for (qsizetype at = 1; at < groups.size(); ++at)
            if (groups.at(at).size() != 3) return {std::nullopt, FigureFault::LooseSeparator};
        whole.remove(u'|');
    }
    if (fraction.size() > std::max(decimals, 0)) return {std::nullopt, FigureFault::TooManyDecimals};
    // Digits and one point only, so the C reading of it is exact and takes nothing else.
    bool ok = false;
    if (whole.isEmpty()) whole = QStringLiteral("0");
    double value = (fraction.isEmpty() ? whole : whole + u'.' + fraction).toDouble(&ok);
    if (!ok || !std::isfinite(value)) value = std::numeric_limits<double>::infinity();
    // "-0" is nought, not a negative figure a box would show as "-0.00".
    return {negative && value != 0 ? -value : value, FigureFault::None};
}

} // namespace quellora
