#pragma once

// Golden dumps of the compiled-in tables whose texts become stored keys or what people see
// (curricula, grading scales, translations, style sheets): every entry is pinned, so a changed
// subject name, grade description, band boundary, translation or style rule fails a test that
// names the entry, its golden value and its value now.
//
// A golden file holds one entry a line, "key<TAB>value", in the table's order, with
// backslashes, tabs and line breaks escaped. After an intended change, regenerate the files
// from the code and review their diff before committing:
//     QUELLORA_UPDATE_GOLDEN=1 ctest --test-dir build -R <test>

#include <QFile>
#include <QHash>
#include <QList>
#include <QSaveFile>
#include <QString>
#include <QStringList>

namespace quellora::test {

struct GoldenEntry {
    QString key;
    QString value;
};
using GoldenEntries = QList<GoldenEntry>;

inline QString escapeGolden(QString text) {
    text.replace(u'\\', QStringLiteral("\\\\"));
    text.replace(u'\t', QStringLiteral("\\t"));
    text.replace(u'\n', QStringLiteral("\\n"));
    text.replace(u'\r', QStringLiteral("\\r"));
    return text;
}

inline QString unescapeGolden(const QString &text) {
    QString plain;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\\' || i + 1 == text.size()) {
            plain += c;
            continue;
        }
        const QChar next = text.at(++i);
        plain += next == u't'   ? QChar(u'\t')
                 : next == u'n' ? QChar(u'\n')
                 : next == u'r' ? QChar(u'\r')
                                : next;
    }
    return plain;
}

inline QByteArray goldenText(const GoldenEntries &entries) {
    QString text;
    for (const GoldenEntry &entry : entries)
        text += escapeGolden(entry.key) + u'\t' + escapeGolden(entry.value) + u'\n';
    return text.toUtf8();
}

// Empty when the dump matches the golden file entry for entry, order included; otherwise one
// line per difference, each naming its entry. With QUELLORA_UPDATE_GOLDEN=1 the file is
// written from the dump instead, and the text says so only when that failed.
inline QString goldenDifferences(const QString &goldenPath, const GoldenEntries &entries) {
    QStringList differences;
    QHash<QString, QString> now;
    QStringList nowOrder;
    for (const GoldenEntry &entry : entries) {
        if (now.contains(entry.key)) differences << QStringLiteral("key dumped twice: %1").arg(entry.key);
        now.insert(entry.key, entry.value);
        nowOrder << entry.key;
    }
    if (!differences.isEmpty()) return differences.join(u'\n');

    if (qEnvironmentVariableIntValue("QUELLORA_UPDATE_GOLDEN") == 1) {
        QSaveFile file(goldenPath);
        const QByteArray text = goldenText(entries);
        if (file.open(QIODevice::WriteOnly) && file.write(text) == text.size() && file.commit()) return {};
        return QStringLiteral("cannot write %1: %2").arg(goldenPath, file.errorString());
    }

    QFile file(goldenPath);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("no golden file %1 (QUELLORA_UPDATE_GOLDEN=1 writes it)").arg(goldenPath);
    QHash<QString, QString> golden;
    QStringList goldenOrder;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        const qsizetype tab = line.indexOf(u'\t');
        const QString key = unescapeGolden(line.left(tab));
        golden.insert(key, tab < 0 ? QString() : unescapeGolden(line.mid(tab + 1)));
        goldenOrder << key;
    }

    for (const QString &key : std::as_const(goldenOrder)) {
        if (!now.contains(key))
            differences << QStringLiteral("missing: %1 (golden \"%2\")").arg(key, golden.value(key));
        else if (now.value(key) != golden.value(key))
            differences << QStringLiteral("changed: %1\n    golden \"%2\"\n    now    \"%3\"")
                               .arg(key, golden.value(key), now.value(key));
    }
    for (const QString &key : std::as_const(nowOrder)) {
        if (!golden.contains(key))
            differences << QStringLiteral("added: %1 = \"%2\"").arg(key, now.value(key));
    }
    if (differences.isEmpty() && nowOrder != goldenOrder) {
        // Same keys: either in another order, or the golden file repeats one.
        qsizetype i = 0;
        while (i < nowOrder.size() && nowOrder.at(i) == goldenOrder.at(i))
            ++i;
        differences << (i < nowOrder.size()
                            ? QStringLiteral("order: entry %1 is now %2, golden %3")
                                  .arg(i)
                                  .arg(nowOrder.at(i), goldenOrder.at(i))
                            : QStringLiteral("golden file repeats entries after %1").arg(nowOrder.last()));
    }
    constexpr qsizetype kShown = 40;
    if (differences.size() > kShown) {
        const qsizetype more = differences.size() - kShown;
        differences.resize(kShown);
        differences << QStringLiteral("... and %1 more").arg(more);
    }
    return differences.join(u'\n');
}

} // namespace quellora::test
