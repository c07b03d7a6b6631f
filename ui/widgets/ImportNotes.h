#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace quellora {

// The notes an import's result box shows in its text; the rest are read under its details.
constexpr int kImportNotesShown = 5;

// An import's result box: its summary, then its notes in the order the import gave them (the
// rows it refused first). The box says how many notes there are; when there are more than it
// shows, every one of them is in its details, to be read and copied whole.
void showImportResult(QWidget *parent, const QString &title, const QString &summary,
                      const QStringList &notes);

} // namespace quellora
