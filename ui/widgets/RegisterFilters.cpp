/*
 * Remembers the state each marked filter starts in and puts it back on request. markRegisterFilter
 * stores the text, and for a choice its index, as dynamic properties on the widget itself;
 * resetRegisterFilters finds its widgets by that text property, so no list of them is kept. Mark a
 * filter after it is filled, for what it then holds is what comes back.
 */
#include "ui/widgets/RegisterFilters.h"

#include "ui/widgets/RegisterPager.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QVariant>

namespace quellora {

namespace {

const char *const kStartText = "quelloraFilterStartText";
const char *const kStartIndex = "quelloraFilterStartIndex";

void reset(QWidget *filter) {
    const QString text = filter->property(kStartText).toString();
    const QSignalBlocker quiet(filter);
    if (auto *search = qobject_cast<QLineEdit *>(filter)) {
        search->setText(text);
        return;
    }
    auto *choice = qobject_cast<QComboBox *>(filter);
    if (!choice) return;
    // The text is tried before the index, because a refilled list may hold the same entry at
    // another place: an entry marked at 2 and now at 4 is found at 4.
    int index = text.isEmpty() ? -1 : choice->findText(text);
    if (index < 0) index = filter->property(kStartIndex).toInt();
    if (index < 0 || index >= choice->count()) index = choice->count() > 0 ? 0 : -1;
    choice->setCurrentIndex(index);
    if (choice->isEditable()) choice->setEditText(choice->itemText(index));
}

} // namespace

void markRegisterFilter(QWidget *filter) {
    if (!filter) return;
    if (auto *search = qobject_cast<QLineEdit *>(filter)) {
        filter->setProperty(kStartText, search->text());
    } else if (auto *choice = qobject_cast<QComboBox *>(filter)) {
        filter->setProperty(kStartText, choice->currentText());
        filter->setProperty(kStartIndex, choice->currentIndex());
    }
}

void resetRegisterFilters(QWidget *within) {
    if (!within) return;
    if (within->property(kStartText).isValid()) reset(within);
    for (QWidget *filter : within->findChildren<QWidget *>())
        if (filter->property(kStartText).isValid()) reset(filter);
    // A page turned to is the previous user's place in a list of other rows.
    for (RegisterPager *pager : within->findChildren<RegisterPager *>())
        pager->rewind();
}

} // namespace quellora
