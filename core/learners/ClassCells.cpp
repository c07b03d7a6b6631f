#include "core/learners/ClassCells.h"

#include <QStringList>

namespace quellora {

namespace {

// One word or figure of a class's name as compared: in lower case, with whether it is figures,
// whether it stands in brackets (a stage: "(JSS)") and whether it is written onto the word or
// figure before it ("PP1").
struct NamePart {
    QString text;
    bool figures = false;
    bool bracketed = false;
    bool joined = false;
};

QList<NamePart> nameParts(const QString &text) {
    QList<NamePart> parts;
    NamePart part;
    int brackets = 0;
    bool separated = true;
    const auto close = [&] {
        if (part.text.isEmpty()) return;
        parts << part;
        part = NamePart();
    };
    for (const QChar c : text) {
        const bool figure = c >= u'0' && c <= u'9';
        if (!figure && !c.isLetter()) {
            close();
            separated = true;
            if (c == u'(') ++brackets;
            if (c == u')' && brackets > 0) --brackets;
            continue;
        }
        if (!part.text.isEmpty() && part.figures != figure) {
            close();
            separated = false;
        }
        if (part.text.isEmpty()) {
            part.figures = figure;
            part.bracketed = brackets > 0;
            part.joined = !separated && !parts.isEmpty();
            separated = false;
        }
        part.text += c.toLower();
    }
    close();
    return parts;
}

// Whether written is the word or its shortening: the same first letter and the rest of its
// letters in the word, in order ("gr" and "g" for "grade", "std" for "standard", "e" for "east").
bool shortens(const QString &written, const QString &word) {
    if (written.isEmpty() || written.size() > word.size() || written.at(0) != word.at(0)) return false;
    qsizetype at = 0;
    for (const QChar c : written) {
        at = word.indexOf(c, at);
        if (at < 0) return false;
        ++at;
    }
    return true;
}

bool sameFigures(const QString &a, const QString &b) {
    return a.toInt() == b.toInt();
}

bool sameStream(QList<NamePart>::const_iterator from, QList<NamePart>::const_iterator to,
                const QList<NamePart> &stream) {
    const qsizetype count = to - from;
    if (count <= 0 || stream.isEmpty()) return false;
    QString joined;
    QString streamJoined;
    QString initials;
    for (auto it = from; it != to; ++it)
        joined += it->text;
    for (const NamePart &part : stream) {
        streamJoined += part.text;
        initials += part.text.at(0);
    }
    if (joined == streamJoined) return true;
    if (count == 1 && stream.size() > 1 && joined == initials) return true;
    if (count != stream.size()) return false;
    for (qsizetype i = 0; i < count; ++i) {
        const NamePart &written = *(from + i);
        const NamePart &part = stream.at(i);
        if (written.figures != part.figures) return false;
        if (part.figures ? !sameFigures(written.text, part.text) : !shortens(written.text, part.text))
            return false;
    }
    return true;
}

enum class Named { No, Grade, Class };

// How the cell's parts from at on name the class whose grade parts stand from g on: the grade's
// parts are taken one by one, written (whole or shortened) or left out where they may be; what
// is left of the cell is the stream, or nothing when the cell names the grade alone.
Named names(const QList<NamePart> &cell, qsizetype at, const QList<NamePart> &grade, qsizetype g,
            const QList<NamePart> &stream, bool gradeHasFigures) {
    if (g == grade.size()) {
        if (at == cell.size()) return Named::Grade;
        return sameStream(cell.cbegin() + at, cell.cend(), stream) ? Named::Class : Named::No;
    }
    const NamePart &part = grade.at(g);
    Named best = Named::No;
    if (at < cell.size()) {
        const NamePart &written = cell.at(at);
        bool same = false;
        if (written.figures == part.figures) {
            if (part.figures)
                same = sameFigures(written.text, part.text);
            else if (part.bracketed || !gradeHasFigures)
                same = written.text == part.text;
            else
                same = shortens(written.text, part.text);
        }
        if (same) best = names(cell, at + 1, grade, g + 1, stream, gradeHasFigures);
    }
    if (best == Named::Class) return best;
    // A word of the grade may be left out ("7 East" for Grade 7), and a stage in brackets, but
    // not its figures, nor a word written onto them ("PP1" is not "1"), nor the words of a grade
    // that has no figures.
    const bool joinedToFigures = (part.joined && g > 0 && grade.at(g - 1).figures) ||
                                 (g + 1 < grade.size() && grade.at(g + 1).joined && grade.at(g + 1).figures);
    const bool mayLeaveOut = part.bracketed || (!part.figures && gradeHasFigures && !joinedToFigures);
    if (mayLeaveOut) {
        const Named without = names(cell, at, grade, g + 1, stream, gradeHasFigures);
        if (without == Named::Class || best == Named::No) best = without;
    }
    return best;
}

} // namespace

QList<LearnerClass> classesNamedBy(const QString &cell, const QList<LearnerClass> &schoolClasses) {
    const QList<NamePart> written = nameParts(cell);
    if (written.isEmpty()) return {};
    QList<LearnerClass> whole;
    QList<LearnerClass> byGrade;
    const auto held = [](const QList<LearnerClass> &list, const LearnerClass &c) {
        for (const LearnerClass &seen : list)
            if (seen.grade == c.grade && seen.stream == c.stream) return true;
        return false;
    };
    for (const LearnerClass &schoolClass : schoolClasses) {
        QList<NamePart> grade;
        bool gradeHasFigures = false;
        for (const NamePart &part : nameParts(schoolClass.grade)) {
            grade << part;
            gradeHasFigures = gradeHasFigures || (part.figures && !part.bracketed);
        }
        if (grade.isEmpty()) continue;
        switch (names(written, 0, grade, 0, nameParts(schoolClass.stream), gradeHasFigures)) {
        case Named::Class:
            if (!held(whole, schoolClass)) whole << schoolClass;
            break;
        case Named::Grade:
            if (!held(byGrade, schoolClass)) byGrade << schoolClass;
            break;
        case Named::No:
            break;
        }
    }
    return whole.isEmpty() ? byGrade : whole;
}

QString schoolGradeNamedBy(const QString &text, const QList<LearnerClass> &schoolClasses) {
    QString grade;
    for (const LearnerClass &named : classesNamedBy(text, schoolClasses)) {
        if (!grade.isEmpty() && named.grade != grade) return QString();
        grade = named.grade;
    }
    return grade;
}

QList<LearnerClass> classesNamedBy(const QString &grade, const QString &stream,
                                   const QList<LearnerClass> &schoolClasses) {
    const QList<NamePart> written = nameParts(stream);
    if (written.isEmpty()) return {};
    QList<LearnerClass> named = classesNamedBy(grade, schoolClasses);
    named.removeIf([&written](const LearnerClass &c) {
        return !sameStream(written.cbegin(), written.cend(), nameParts(c.stream));
    });
    return named;
}

QString classText(const LearnerClass &learnerClass) {
    return QStringList{learnerClass.grade.simplified(), learnerClass.stream.simplified()}
        .join(QLatin1Char(' '))
        .trimmed();
}

} // namespace quellora
