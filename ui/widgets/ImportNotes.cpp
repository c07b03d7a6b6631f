/*
 * Shows an import's outcome in one of three message boxes, picked by how many notes there are:
 * none, few enough to list, or too many.
 */
#include "ui/widgets/ImportNotes.h"

#include "ui/widgets/Prompts.h"

namespace quellora {

void showImportResult(QWidget *parent, const QString &title, const QString &summary,
                      const QStringList &notes) {
    if (notes.isEmpty()) {
        Prompts::instance()->information(parent, title, summary);
        return;
    }
    // join() puts this only between notes, so each text writes its own first bullet.
    const QString bullet = QStringLiteral("\n• ");
    if (notes.size() <= kImportNotesShown) {
        // One arg() call fills both places in a single pass, so a "%1" inside a note stays as
        // written.
        Prompts::instance()->information(parent, title,
                                         summary +
                                             QStringLiteral("\n\nNotes (%1):\n• %2")
                                                 .arg(QString::number(notes.size()), notes.join(bullet)));
        return;
    }
    // With 8 notes this reads "first 5 of 8".
    const QString text =
        summary + QStringLiteral("\n\nNotes (first %1 of %2; Show Details lists every one):\n• %3")
                      .arg(QString::number(kImportNotesShown), QString::number(notes.size()),
                           notes.mid(0, kImportNotesShown).join(bullet));
    Prompts::instance()->informationWithDetails(parent, title, text,
                                                QStringLiteral("• ") + notes.join(bullet));
}

} // namespace quellora
