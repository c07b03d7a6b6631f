#pragma once

#include <QMap>
#include <QString>

namespace quellora {

// Language code -> (exact English interface text -> translation). There is no "en"
// dictionary: English is the language the interface is written in.
using TranslationTables = QMap<QString, QMap<QString, QString>>;

// Fills the compiled-in dictionaries of "sw", "fr", "es", "ar" and "de".
void fillTranslationTables(TranslationTables &tables);

} // namespace quellora
