#include "core/curriculum/SchoolChoices.h"

#include <QMutex>

using namespace Qt::StringLiterals;

namespace quellora {

namespace {

struct Published {
    QMutex mutex;
    // Until a currency is chosen money text starts with the code, not the table's "KSh".
    std::shared_ptr<const SchoolChoices> choices = std::make_shared<const SchoolChoices>(
        SchoolChoices{{u"kenyan_cbc"_s}, u"kenyan_cbc"_s, u"en"_s, u"KES"_s, u"KES"_s});
};

Published &published() {
    static Published instance;
    return instance;
}

} // namespace

std::shared_ptr<const SchoolChoices> schoolChoices() {
    Published &state = published();
    const QMutexLocker lock(&state.mutex);
    return state.choices;
}

void changeSchoolChoices(const std::function<void(SchoolChoices &)> &change) {
    Published &state = published();
    const QMutexLocker lock(&state.mutex);
    auto next = std::make_shared<SchoolChoices>(*state.choices);
    change(*next);
    state.choices = std::move(next);
}

} // namespace quellora
