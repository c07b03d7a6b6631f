#pragma once

// A table of cases whose every column is a text: the columns' names, then the cases, each its
// name and its texts in the columns' order. The test function reads them with QFETCH(QString, …).

#include <QString>
#include <QStringList>
#include <QTest>

#include <initializer_list>

namespace quellora::test {

struct TextCase {
    const char *name;
    QStringList texts;
};

inline void addTextCases(std::initializer_list<const char *> columns, std::initializer_list<TextCase> cases) {
    for (const char *column : columns)
        QTest::addColumn<QString>(column);
    for (const TextCase &textCase : cases) {
        QTestData &row = QTest::newRow(textCase.name);
        for (const QString &text : textCase.texts)
            row << text;
    }
}

} // namespace quellora::test
