#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace quellora {

// The school's choices that every part of the program reads: its curricula, its language and its
// currency. Each published set is whole and never changes: a choice stored, read from a newly
// opened file or put back after a rollback publishes a new set, and a reader on any thread (a
// phone's request answered on a worker, a document drawn off the window) keeps the set it took,
// never a list the window is writing meanwhile.
struct SchoolChoices {
    // The curricula chosen, the primary one first; empty only where the active one stands alone.
    QStringList selectedCurriculumIds;
    QString activeCurriculumId;
    QString language;
    QString currencyCode;
    QString currencySymbol;

    // The chosen curricula, never none.
    QStringList curriculumIds() const {
        return selectedCurriculumIds.isEmpty() ? QStringList{activeCurriculumId} : selectedCurriculumIds;
    }
    QString primaryCurriculumId() const {
        return selectedCurriculumIds.isEmpty() ? activeCurriculumId : selectedCurriculumIds.first();
    }
};

// The choices in force now.
std::shared_ptr<const SchoolChoices> schoolChoices();
// Publishes what `change` makes of a copy of the choices in force; two changes never lose each
// other's part.
void changeSchoolChoices(const std::function<void(SchoolChoices &)> &change);

} // namespace quellora
