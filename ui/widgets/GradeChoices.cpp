/*
 * Rebuilds a combo box's entries from the leading ones plus the held grades, fetched here or
 * handed in, and carries the selection across by its text.
 */
#include "ui/widgets/GradeChoices.h"

#include "core/database/DatabaseManager.h"

#include <QComboBox>
#include <QSignalBlocker>

#include <algorithm>

namespace quellora {

Failure refillHeldGrades(QComboBox *box, const QStringList &leading) {
    const Fetched<QStringList> grades = DatabaseManager::instance()->fetchHeldGradeLevels();
    if (!grades.ok()) return grades.failure();
    refillGrades(box, leading, grades.value());
    return {};
}

void refillGrades(QComboBox *box, const QStringList &leading, const QStringList &grades) {
    const QStringList items = leading + grades;
    QStringList shown;
    shown.reserve(box->count());
    for (int i = 0; i < box->count(); ++i)
        shown << box->itemText(i);
    // An identical list returns before clear(), so the selection is never disturbed.
    if (shown == items) return;
    const QString remembered = box->currentText();
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItems(items);
    // A remembered grade no longer listed gives -1, which max() raises to 0, the first entry.
    const int kept =
        remembered.isEmpty() ? -1 : box->findText(remembered, Qt::MatchExactly | Qt::MatchCaseSensitive);
    box->setCurrentIndex(items.isEmpty() ? -1 : std::max(kept, 0));
}

} // namespace quellora
