/*
 * Resolves loosely typed curriculum texts to catalogue ids, and loads, stores and answers
 * questions about the school's selection of curricula. Text goes through normalizeCurriculumId to
 * an id and through findCurriculum to a definition, from which the list methods take grades,
 * subjects or streams. The selection lives in the shared SchoolChoices, where loading and saving
 * also make the first selected id the active one. A save commits its settings in one transaction,
 * then changes the shared choices, then emits curriculumChanged. CurriculumSelectionUndo puts the
 * selection in memory back when a larger change around such a save fails.
 */
#include "core/curriculum/CurriculumRegistry.h"

#include "core/curriculum/KeywordMatch.h"
#include "core/curriculum/LocalizationManager.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SettingsStore.h"
#include "core/database/TransactionGuard.h"

#include <utility>

using namespace Qt::StringLiterals;

namespace quellora {

namespace {

using detail::containsAny;

bool sameIgnoringCase(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool startsWithAny(const QString &text, const QStringList &prefixes) {
    for (const QString &prefix : prefixes) {
        if (text.startsWith(prefix, Qt::CaseInsensitive)) return true;
    }
    return false;
}

// Plain substring tests in this order, first hit wins. "IB" deliberately hits inside
// ordinary words and an 8-4-4 text wins even when it also names another system.
const QList<std::pair<QStringList, QString>> &curriculumKeywords() {
    // "International Baccalaureate" also contains "Baccalaur", so the ib_international row has to
    // stand before the french_bac one.
    static const QList<std::pair<QStringList, QString>> rules = {
        {{u"8-4-4"_s, u"844"_s, u"KCSE"_s, u"KCPE"_s}, u"kenyan_844"_s},
        {{u"Cambridge"_s, u"IGCSE"_s, u"British"_s}, u"british_cambridge"_s},
        {{u"IB"_s, u"International Baccalaureate"_s}, u"ib_international"_s},
        {{u"American"_s, u"Common Core"_s, u"K-12"_s}, u"american_k12"_s},
        {{u"CBSE"_s, u"ICSE"_s, u"Indian"_s}, u"indian_cbse"_s},
        {{u"Fran"_s, u"Baccalaur"_s, u"Coll"_s}, u"french_bac"_s},
        {{u"WAEC"_s, u"WASSCE"_s, u"West African"_s}, u"waec_west_africa"_s},
        {{u"Generic"_s, u"Universal"_s}, u"generic"_s},
        {{u"CBC"_s, u"Kenyan"_s}, u"kenyan_cbc"_s},
    };
    return rules;
}

// A grade fits when it starts with one of the prefixes or holds one of the fragments anywhere. The
// closing space of "Form " is part of the test: "Form 2" fits, "Formation" does not.
struct GradeNamingRule {
    QStringList prefixes;
    QStringList fragments;
    QString id;
};

// How grade-level names of a system look when no selected curriculum lists them.
const QList<GradeNamingRule> &gradeNamingRules() {
    static const QList<GradeNamingRule> rules = {
        {{u"Form "_s, u"Standard "_s}, {u"KCSE"_s, u"KCPE"_s}, u"kenyan_844"_s},
        {{u"Year "_s}, {u"IGCSE"_s, u"Key Stage"_s, u"A-Level"_s, u"EYFS"_s}, u"british_cambridge"_s},
        {{u"PYP"_s, u"MYP"_s, u"DP"_s}, {}, u"ib_international"_s},
        {{u"Class "_s}, {}, u"indian_cbse"_s},
        {{u"Basic "_s, u"JSS "_s, u"SSS "_s}, {}, u"waec_west_africa"_s},
    };
    return rules;
}

const QString kDefaultCurriculumId = u"kenyan_cbc"_s;

} // namespace

QStringList CurriculumRegistry::selectedCurriculumIds() const {
    return schoolChoices()->curriculumIds();
}

QString CurriculumRegistry::primaryCurriculumId() const {
    return schoolChoices()->primaryCurriculumId();
}

// Exact, case-sensitive match. The pointer leads into m_catalogue, and null means that no entry
// has this id.
const CurriculumDefinition *CurriculumRegistry::entryWithId(const QString &id) const {
    for (const CurriculumDefinition &definition : m_catalogue) {
        if (definition.id == id) return &definition;
    }
    return nullptr;
}

// Falls through four stages: whole id or name, keywords, grade level, primary curriculum. Unknown
// text is therefore not reported but answered with the primary id. With empty text and the grade
// "Form 2", the selected curricula are searched for that grade first; if none lists it, the "Form
// " rule gives kenyan_844.
QString CurriculumRegistry::normalizeCurriculumId(const QString &text, const QString &gradeLevel) const {
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty()) {
        // The whole catalogue is compared before the keywords, so an entry's own name cannot be
        // claimed by a keyword row of another system.
        for (const CurriculumDefinition &definition : m_catalogue) {
            if (sameIgnoringCase(definition.id, trimmed) || sameIgnoringCase(definition.shortName, trimmed) ||
                sameIgnoringCase(definition.name, trimmed))
                return definition.id;
        }
        for (const auto &[keywords, id] : curriculumKeywords()) {
            if (containsAny(trimmed, keywords)) return id;
        }
    }

    // One selection throughout, whatever the window publishes meanwhile.
    const std::shared_ptr<const SchoolChoices> choices = schoolChoices();
    const QString grade = gradeLevel.trimmed();
    if (grade.isEmpty()) return choices->primaryCurriculumId();

    // Selection order decides: a grade name listed by two selected curricula belongs to the
    // earlier one.
    for (const QString &id : choices->curriculumIds()) {
        const CurriculumDefinition definition = findCurriculum(id);
        if (definition.gradeLevels.contains(grade, Qt::CaseInsensitive)) return definition.id;
    }
    // These rules may answer with a curriculum the school has not selected.
    for (const GradeNamingRule &rule : gradeNamingRules()) {
        if (startsWithAny(grade, rule.prefixes) || containsAny(grade, rule.fragments)) return rule.id;
    }
    return choices->primaryCurriculumId();
}

// Returns a copy and has no "not found" result: an unknown key ends at the primary curriculum's
// entry, or at the first entry if that id is not in the catalogue. The catalogue must not be
// empty.
CurriculumDefinition CurriculumRegistry::findCurriculum(const QString &key) const {
    // Names are matched by containment (so the empty key finds the first entry), unlike
    // the whole-name comparison of the normaliser.
    for (const CurriculumDefinition &definition : m_catalogue) {
        if (sameIgnoringCase(definition.id, key) || sameIgnoringCase(definition.shortName, key) ||
            definition.name.contains(key, Qt::CaseInsensitive))
            return definition;
    }
    // The normaliser calls back into this method only when it is given a grade. None is passed
    // here, so the two cannot recurse without end.
    if (const CurriculumDefinition *definition = entryWithId(normalizeCurriculumId(key))) return *definition;
    return m_catalogue.first();
}

CurriculumDefinition CurriculumRegistry::activeCurriculum() const {
    return findCurriculum(primaryCurriculumId());
}

QList<CurriculumDefinition> CurriculumRegistry::selectedCurricula() const {
    QList<CurriculumDefinition> result;
    for (const QString &id : selectedCurriculumIds())
        result << findCurriculum(id);
    return result;
}

// The member pointer picks which list to merge. Items keep the order of their first appearance and
// are compared with case: [Grade 1, Grade 2] and [Grade 2, Year 3] give [Grade 1, Grade 2, Year
// 3].
QStringList CurriculumRegistry::mergedList(QStringList CurriculumDefinition::*list) const {
    QStringList result;
    for (const CurriculumDefinition &definition : selectedCurricula()) {
        for (const QString &item : definition.*list) {
            if (!result.contains(item)) result << item;
        }
    }
    return result;
}

// With several curricula selected, an empty text means all of them merged, while a text of blanks
// counts as a named curriculum and normalises to the primary one alone.
QStringList CurriculumRegistry::listFor(const QString &curriculum,
                                        QStringList CurriculumDefinition::*list) const {
    if (!curriculum.isEmpty()) return findCurriculum(normalizeCurriculumId(curriculum)).*list;
    if (selectedCurriculumIds().size() > 1) return mergedList(list);
    return findCurriculum(primaryCurriculumId()).*list;
}

QStringList CurriculumRegistry::mergedGradeLevels() const {
    return mergedList(&CurriculumDefinition::gradeLevels);
}

QStringList CurriculumRegistry::mergedLearningAreas() const {
    return mergedList(&CurriculumDefinition::learningAreas);
}

QStringList CurriculumRegistry::mergedStreamNames() const {
    return mergedList(&CurriculumDefinition::streamNames);
}

QStringList CurriculumRegistry::gradeLevelsFor(const QString &curriculum) const {
    return listFor(curriculum, &CurriculumDefinition::gradeLevels);
}

QStringList CurriculumRegistry::learningAreasFor(const QString &curriculum) const {
    return listFor(curriculum, &CurriculumDefinition::learningAreas);
}

QStringList CurriculumRegistry::streamNamesFor(const QString &curriculum) const {
    return listFor(curriculum, &CurriculumDefinition::streamNames);
}

// Returns false, with the selection untouched, as soon as one needed key cannot be read. It emits
// no curriculumChanged itself, unlike a save.
bool CurriculumRegistry::loadCurriculumSettings() {
    const DatabaseManager *database = DatabaseManager::instance();
    // A key that could not be read is no choice of the default curriculum: the selection in use
    // stays as it is.
    bool read = true;
    // A failed read also yields an empty string, so the flag has to be checked before an empty
    // value is taken as "not set".
    const auto setting = [database, &read](const QString &key) {
        const Fetched<QString> value = database->getSetting(key, QString());
        if (!value.ok()) read = false;
        return value.ok() ? value.value() : QString();
    };

    // Pieces are normalised against the selection held before this load.
    QStringList ids;
    const QString storedIds = setting(u"curriculum_ids"_s);
    if (!read) return false;
    if (!storedIds.trimmed().isEmpty()) {
        // "kenyan_cbc, ib_international,kenyan_cbc" gives two ids, the first being kenyan_cbc. A
        // value of commas alone gives none and falls through to the older keys.
        for (const QString &piece : storedIds.split(u',', Qt::SkipEmptyParts)) {
            const QString id = normalizeCurriculumId(piece.trimmed());
            if (!ids.contains(id)) ids << id;
        }
    }

    if (ids.isEmpty()) {
        // Older files hold only one of the single-curriculum keys.
        QString single = setting(u"curriculum_id"_s);
        if (read && single.isEmpty()) single = setting(u"curriculum_type"_s);
        if (read && single.isEmpty()) single = setting(u"curriculum"_s);
        if (!read) return false;
        ids << (single.trimmed().isEmpty() ? kDefaultCurriculumId : normalizeCurriculumId(single));
    }

    // Both ways of filling the list leave at least one id in it, which first() relies on.
    changeSchoolChoices([&ids](SchoolChoices &choices) {
        choices.selectedCurriculumIds = ids;
        choices.activeCurriculumId = ids.first();
    });
    return true;
}

// On false nothing has been published or emitted. A caller that wraps this in a transaction of its
// own needs a CurriculumSelectionUndo, because the shared choices change here before that outer
// commit.
bool CurriculumRegistry::setSelectedCurricula(const QStringList &curricula, QString *error) {
    QStringList ids;
    for (const QString &text : curricula) {
        if (text.trimmed().isEmpty()) continue;
        const QString id = normalizeCurriculumId(text);
        if (!ids.contains(id)) ids << id;
    }
    // An empty list, or one of blanks only, is not refused: it selects the default curriculum.
    if (ids.isEmpty()) ids << kDefaultCurriculumId;

    QStringList names;
    for (const QString &id : ids)
        names << findCurriculum(id).name;

    // The four keys are read together (loadCurriculumSettings): three of them stored and the
    // fourth refused would leave a school whose curricula depend on which key is read.
    DatabaseManager *database = DatabaseManager::instance();
    TransactionGuard transaction(database->database());
    if (!transaction.isOpen()) {
        if (error) *error = transaction.openError();
        return false;
    }
    SettingsStore store = database->settings();
    // The chain stops at the first refusal, so commit is reached only when all four values were
    // accepted.
    if (!store.setValue(u"curriculum_ids"_s, ids.join(u','), error) ||
        !store.setValue(u"curriculum_id"_s, ids.first(), error) ||
        !store.setValue(u"curriculum_type"_s, ids.first(), error) ||
        !store.setValue(u"curriculum"_s, names.join(u" + "_s), error) || !transaction.commit(error))
        return false;

    changeSchoolChoices([&ids](SchoolChoices &choices) {
        choices.selectedCurriculumIds = ids;
        choices.activeCurriculumId = ids.first();
    });
    ++m_selectionsStored;
    // Open pages rebuild their curriculum lists on this, so it goes out on every save.
    emit LocalizationManager::instance()->curriculumChanged(ids.first());
    return true;
}

// Changes memory only. The stored settings are left to the rollback, and m_selectionsStored is not
// raised.
void CurriculumRegistry::restoreSelection(const QStringList &ids, const QString &activeId) {
    changeSchoolChoices([&](SchoolChoices &choices) {
        choices.selectedCurriculumIds = ids;
        choices.activeCurriculumId = activeId;
    });
    emit LocalizationManager::instance()->curriculumChanged(activeId);
}

// Must be created before the first save it is to cover, since it remembers the selection and the
// save count of this moment.
CurriculumSelectionUndo::CurriculumSelectionUndo()
    : m_ids(schoolChoices()->selectedCurriculumIds), m_activeId(schoolChoices()->activeCurriculumId),
      m_storedBefore(CurriculumRegistry::instance()->m_selectionsStored) {}

CurriculumSelectionUndo::~CurriculumSelectionUndo() {
    // Pages that rebuilt on a selection stored meanwhile read rows the rollback took away, so they
    // are told again even when the selection is the same.
    CurriculumRegistry *registry = CurriculumRegistry::instance();
    if (!m_kept && registry->m_selectionsStored != m_storedBefore)
        registry->restoreSelection(m_ids, m_activeId);
}

// If the change returns false or throws, both undo objects are destroyed without keep() and put
// back what was saved meanwhile.
bool applySchoolChoices(const std::function<bool()> &change) {
    CurriculumSelectionUndo selectionUndo;
    LocaleUndo localeUndo;
    if (!change()) return false;
    selectionUndo.keep();
    localeUndo.keep();
    return true;
}

// Replaces the whole selection: a school with three curricula is left with this one. Blank text is
// ignored here, whereas setSelectedCurricula would turn it into the default.
void CurriculumRegistry::setActiveCurriculum(const QString &curriculum) {
    if (curriculum.trimmed().isEmpty()) return;
    setSelectedCurricula({normalizeCurriculumId(curriculum)});
}

} // namespace quellora
