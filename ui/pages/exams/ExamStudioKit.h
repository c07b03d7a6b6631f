#pragma once

#include "core/database/Fetched.h"

#include <QString>

class QAbstractItemModel;
class QTableView;
class QWidget;

namespace quellora {

struct AiProviderProfile;

// How the status lines name where a generation's key comes from.
QString aiSourcePhrase(const QString &keySource);
// The builder's line: "AI assistance is using <source> — <provider>, model <model>." Settings
// that could not be read name no source: the line says they were not read.
QString aiAssistanceLine(const Fetched<AiProviderProfile> &profile);
// The key tab's line: "Active for @<account>: <source> · <provider> · <model> · key <mask>", or
// that the settings were not read.
QString aiActiveLine(const Fetched<AiProviderProfile> &profile);

// The widget a tab lays its contents out on: a vertical scroll inside the tab, so a tab taller
// than a laptop's screen scrolls instead of holding the whole window taller.
QWidget *makeScrollingContent(QWidget *tab);

// A row of a label and its field, the field taking the room left.
QWidget *makeLabeledField(QWidget *parent, const QString &labelText, QWidget *field);

// A read-only register of the exam studio whose long texts wrap: nothing is cut to "…", rows
// grow to their text, and the view never sorts, so a row is also the index of its record. Its
// columns are fitted to the view (see fitColumnsToView), the stretch column taking the room left.
QTableView *makeWrappedRecordTable(QAbstractItemModel *model, const QString &name, QWidget *parent,
                                   int stretchColumn);

} // namespace quellora
