#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace quellora::staff {

// The stream names of a naming scheme ("LETTERS", "COMPASS", "COLORS", "VALUES"; any other key
// the gems), the first `count` of them; a scheme has fewer names than some counts ask for.
QStringList schemeStreamNames(const QString &schemeKey, int count);

// The grade levels of one curriculum's list that a scope takes: "PRIMARY" the first six by
// position, "JUNIOR" and "SENIOR" those whose text holds one of their marks (all of them when
// none does), any other key all of them.
QStringList gradeLevelsInScope(const QStringList &gradeLevels, const QString &scopeKey);

// What a run of the generator left for the tab to do.
struct BatchGeneration {
    // A curriculum's streams were written: the register is out of date.
    bool anyWritten = false;
    // The summary of a run in which every curriculum was written; empty otherwise.
    QString summary;
};

// Runs the generator's form. Each curriculum chosen is written in a transaction of its own; when
// one is refused the form says why and stays open, the others' streams kept.
BatchGeneration runBatchStreamGenerator(QWidget *parent);

} // namespace quellora::staff
