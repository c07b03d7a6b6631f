#pragma once

// Triggers that refuse one write the way a failing disk refuses it, at the point of a change a
// test chooses: a setting's key (stored new or over an earlier value) or a table's insert, with
// the engine's abort. Each answers the statements that make them, for a test to run in turn.

#include "core/curriculum/CurriculumRegistry.h"
#include "core/curriculum/LocalizationManager.h"
#include "support/WriteObstacle.h"

#include <QStringList>

namespace quellora::test {

inline QString refusingWrites(const QString &event, const QString &table, const QString &when = QString()) {
    return QStringLiteral("CREATE TRIGGER refuse_%1_%2 BEFORE %1 ON %2 %3 BEGIN "
                          "SELECT RAISE(ABORT, 'the disk refused'); END")
        .arg(event, table, when);
}

inline QStringList refusingSetting(const QString &key) {
    const QString when = QStringLiteral("WHEN NEW.key = '%1'").arg(key);
    return {refusingWrites(QStringLiteral("INSERT"), QStringLiteral("school_settings"), when),
            refusingWrites(QStringLiteral("UPDATE"), QStringLiteral("school_settings"), when)};
}

// A change whose every statement succeeds and whose commit alone is refused, whether its rows
// of table are stored new or over earlier ones.
inline QStringList refusingCommit(const QString &table) {
    return commitGate(table, {QStringLiteral("INSERT"), QStringLiteral("UPDATE")});
}

// The curricula, language, currency and symbol in force, as one list to compare.
inline QStringList schoolChoicesInForce() {
    const LocalizationManager *locale = LocalizationManager::instance();
    return CurriculumRegistry::instance()->selectedCurriculumIds() +
           QStringList{locale->currentLanguage(), locale->currencyCode(), locale->currencySymbol()};
}

} // namespace quellora::test
