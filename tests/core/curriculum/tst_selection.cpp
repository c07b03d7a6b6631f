/*
 * Checks how a school's choice of curricula is recognised, saved, loaded and applied to learners,
 * by driving the registry and localisation singletons against a real scratch database. Data rows
 * pair free text, grades or stored settings with the ids expected back, and the first id of a
 * selection acts as the primary that unrecognised input falls back to. The singletons outlive a
 * test while the database does not, so each run begins with a fresh database and then a known
 * selection. Later tests refuse writes, make a column unreadable, reopen the file or switch to a
 * sandbox, and compare what is stored with what is held in memory.
 */
#include "core/curriculum/CurriculumRegistry.h"
#include "core/curriculum/LocalizationManager.h"
#include "support/RefusedWrites.h"
#include "support/TestDatabase.h"
#include "support/UnreadableColumn.h"

#include <QSignalSpy>
#include <QTest>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

CurriculumRegistry *registry() {
    return CurriculumRegistry::instance();
}

} // namespace

// Qt Test runs the private slots in declaration order and pairs a slot with the one of the same
// name ending in _data. For such pairs, init and cleanup run around each data row, so rows do not
// share a database.
class SelectionTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void normalizeCurriculumId_data();
    void normalizeCurriculumId();
    void findCurriculum_data();
    void findCurriculum();
    void mergedAndPerCurriculumLists();
    void savingWritesFourSettingsAndSignalsOnce_data();
    void savingWritesFourSettingsAndSignalsOnce();
    void setActiveCurriculumReplacesSelection();
    void aRefusedKeyStoresNoneOfTheSelection_data();
    void aRefusedKeyStoresNoneOfTheSelection();
    void loadCurriculumSettings_data();
    void loadCurriculumSettings();
    void unreadChoicesKeepTheOnesInUse();
    void reopenFillsMissingLearnerCurriculumIds();
    void reopenLooksOnlyAtLearnersAddedSince_data();
    void reopenLooksOnlyAtLearnersAddedSince();
    void leavingASandboxReloadsTheSchoolsPreferences();

private:
    // Owned here: created in init and deleted in cleanup. The pointer stays the same when a test
    // closes and reopens the file, but handles obtained through db() should be fetched again
    // afterwards.
    ScratchDatabase *m_database = nullptr;
};

void SelectionTest::initTestCase() {
    setApplicationIdentity();
}

void SelectionTest::init() {
    m_database = new ScratchDatabase;
    QVERIFY(m_database->ok());
    // The database has to be in place first, because setting the selection also writes it to
    // school_settings. Without this reset, the selection held by the singleton would carry over
    // from the previous row and change the fallback answers.
    registry()->setSelectedCurricula({u"kenyan_cbc"_s});
}

void SelectionTest::cleanup() {
    delete m_database;
    m_database = nullptr;
}

// Rows follow the order in which the answer is sought: the whole text, then keywords inside it,
// then the grade, then the primary curriculum. Expected ids mostly differ from the primary, so
// that a match cannot be mistaken for the fallback.
void SelectionTest::normalizeCurriculumId_data() {
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("grade");
    QTest::addColumn<QString>("expected");

    const QStringList cbc{u"kenyan_cbc"_s};
    // Order matters: the first id is the primary, so text that matches nothing gives
    // british_cambridge here although kenyan_cbc is selected too.
    const QStringList britishFirst{u"british_cambridge"_s, u"kenyan_cbc"_s};
    const QStringList ibOnly{u"ib_international"_s};

    // whole-text comparison with id, short name and name
    QTest::newRow("id, other case") << cbc << u"KENYAN_CBC"_s << QString() << u"kenyan_cbc"_s;
    QTest::newRow("short name ib") << cbc << u"ib"_s << QString() << u"ib_international"_s;
    QTest::newRow("short name with blanks") << cbc << u"  igcse  "_s << QString() << u"british_cambridge"_s;
    QTest::newRow("short name 8-4-4") << cbc << u"8-4-4"_s << QString() << u"kenyan_844"_s;
    QTest::newRow("full name") << cbc << u"Kenyan 8-4-4 System (KCPE & KCSE)"_s << QString()
                               << u"kenyan_844"_s;
    // The text is the stored name in lower case, so this row also needs case folding of accented
    // letters, not just of ASCII.
    QTest::newRow("accented full name")
        << cbc
        << u"syst\u00e8me \u00e9ducatif fran\u00e7ais (primaire, coll\u00e8ge, "
           u"lyc\u00e9e & baccalaur\u00e9at)"_s
        << QString() << u"french_bac"_s;
    // ordered keyword substrings
    QTest::newRow("Cambridge keyword")
        << cbc << u"Cambridge Lower Secondary"_s << QString() << u"british_cambridge"_s;
    // Keywords match inside words: the "ib" in "Flexible" is enough. These rows pin that
    // behaviour, so matching whole words instead would change the answers here, for "Library" and
    // for "College".
    QTest::newRow("IB inside Flexible") << cbc << u"Flexible Grading"_s << QString() << u"ib_international"_s;
    QTest::newRow("IB inside Library") << cbc << u"Library Programme"_s << QString() << u"ib_international"_s;
    QTest::newRow("Coll inside College") << cbc << u"Riverside College"_s << QString() << u"french_bac"_s;
    // Both "British" and "8-4-4" occur in the text, so the result depends on the order of the
    // keyword tests. Moving the 8-4-4 test behind the Cambridge one would break this row.
    QTest::newRow("8-4-4 beats Cambridge") << cbc << u"British 8-4-4 blend"_s << QString() << u"kenyan_844"_s;
    QTest::newRow("France") << cbc << u"France"_s << QString() << u"french_bac"_s;
    QTest::newRow("Fran\u00e7ais") << cbc << u"Fran\u00e7ais"_s << QString() << u"french_bac"_s;
    QTest::newRow("KCSE") << cbc << u"old kcse classes"_s << QString() << u"kenyan_844"_s;
    QTest::newRow("Common Core") << cbc << u"common core track"_s << QString() << u"american_k12"_s;
    QTest::newRow("WASSCE") << cbc << u"WASSCE prep"_s << QString() << u"waec_west_africa"_s;
    QTest::newRow("Universal") << britishFirst << u"universal"_s << QString() << u"generic"_s;
    QTest::newRow("Kenyan CBC default name")
        << britishFirst << u"Kenyan CBC (2-6-3-3-3)"_s << QString() << u"kenyan_cbc"_s;
    // nothing recognised: the primary curriculum
    QTest::newRow("French hits nothing")
        << britishFirst << u"French"_s << QString() << u"british_cambridge"_s;
    QTest::newRow("home-school, primary")
        << britishFirst << u"Home-school programme"_s << QString() << u"british_cambridge"_s;
    // With neither text nor grade to go by, the primary is returned, so the result is a usable id
    // and not an empty string.
    QTest::newRow("empty, primary") << ibOnly << QString() << QString() << u"ib_international"_s;
    // grade-level hints, only when the text says nothing
    QTest::newRow("Form 3") << cbc << QString() << u"Form 3"_s << u"kenyan_844"_s;
    // Read with the next row: the same grade gives kenyan_cbc when that curriculum is selected and
    // ib_international when only IB is. This label alone does not bring in an unselected
    // curriculum.
    QTest::newRow("grade in selection") << cbc << QString() << u"grade 7 (jss)"_s << u"kenyan_cbc"_s;
    QTest::newRow("grade not selected") << ibOnly << QString() << u"Grade 7 (JSS)"_s << u"ib_international"_s;
    QTest::newRow("JSS 2 (BECE)") << cbc << QString() << u"JSS 2 (BECE)"_s << u"waec_west_africa"_s;
    // Text made of blanks counts as no text, so the grade gets its turn, and blanks around the
    // grade do not prevent the match.
    QTest::newRow("Year 10") << cbc << u"  "_s << u" Year 10 (IGCSE) "_s << u"british_cambridge"_s;
    QTest::newRow("MYP") << cbc << QString() << u"myp grade 8"_s << u"ib_international"_s;
    QTest::newRow("Class 4") << cbc << QString() << u"Class 4"_s << u"indian_cbse"_s;
    // Unlike "Grade 7 (JSS)", this label decides for kenyan_844 even though only IB is selected.
    QTest::newRow("Standard 8 (KCPE)") << ibOnly << QString() << u"Standard 8 (KCPE)"_s << u"kenyan_844"_s;
    QTest::newRow("Kindergarten, no test")
        << ibOnly << QString() << u"Kindergarten"_s << u"ib_international"_s;
    // "Form 3" alone would give kenyan_844, so british_cambridge shows that the grade is not
    // consulted once the text is recognised.
    QTest::newRow("text wins over grade") << cbc << u"IGCSE"_s << u"Form 3"_s << u"british_cambridge"_s;
    // Unrecognised text does not go straight to the primary: the grade is tried first, and "Basic
    // 4" gives waec_west_africa instead of kenyan_cbc.
    QTest::newRow("unknown text, grade") << cbc << u"Home-school"_s << u"Basic 4"_s << u"waec_west_africa"_s;
}

void SelectionTest::normalizeCurriculumId() {
    QFETCH(QStringList, selection);
    QFETCH(QString, text);
    QFETCH(QString, grade);
    QFETCH(QString, expected);

    // The selection must be set before the call, since both the grade step and the final fallback
    // depend on it.
    registry()->setSelectedCurricula(selection);
    QCOMPARE(registry()->normalizeCurriculumId(text, grade), expected);
}

void SelectionTest::findCurriculum_data() {
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // The primary is deliberately not the registry's first entry, so the rows can tell "first in
    // the registry" from "first in the selection".
    const QStringList wafFirst{u"waec_west_africa"_s, u"generic"_s};
    // An empty key gives the registry's first entry, kenyan_cbc, whereas the unknown key in the
    // last row gives the primary, waec_west_africa.
    QTest::newRow("empty key is the first entry") << wafFirst << QString() << u"kenyan_cbc"_s;
    QTest::newRow("Kenyan is the first name containing it") << wafFirst << u"Kenyan"_s << u"kenyan_cbc"_s;
    // The name of kenyan_cbc does not contain "System", so the search passes over it and stops at
    // "Kenyan 8-4-4 System (KCPE & KCSE)".
    QTest::newRow("System") << wafFirst << u"System"_s << u"kenyan_844"_s;
    QTest::newRow("short name, other case") << wafFirst << u"us-k12"_s << u"american_k12"_s;
    QTest::newRow("id") << wafFirst << u"INDIAN_CBSE"_s << u"indian_cbse"_s;
    // The French name contains "Français" but not "France", so a search of names finds nothing and
    // the keyword step has to supply the answer.
    QTest::newRow("keyword through normaliser") << wafFirst << u"France"_s << u"french_bac"_s;
    QTest::newRow("unknown key is the primary")
        << wafFirst << u"Home-school programme"_s << u"waec_west_africa"_s;
}

void SelectionTest::findCurriculum() {
    QFETCH(QStringList, selection);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    registry()->setSelectedCurricula(selection);
    QCOMPARE(registry()->findCurriculum(key).id, expected);
}

void SelectionTest::mergedAndPerCurriculumLists() {
    registry()->setSelectedCurricula({u"kenyan_cbc"_s, u"kenyan_844"_s});
    // Merging follows the selection order and keeps the first occurrence. Blue and Green come from
    // kenyan_cbc; kenyan_844 repeats the four compass names and adds only Alpha and Beta at the
    // end.
    const QStringList merged{u"East"_s, u"West"_s,  u"North"_s, u"South"_s,
                             u"Blue"_s, u"Green"_s, u"Alpha"_s, u"Beta"_s};
    QCOMPARE(registry()->mergedStreamNames(), merged);
    // For the list getters an empty key means the merged lists, not the registry's first entry as
    // in findCurriculum.
    QCOMPARE(registry()->streamNamesFor(QString()), merged);
    QCOMPARE(registry()->streamNamesFor(u"8-4-4"_s),
             QStringList({u"East"_s, u"West"_s, u"North"_s, u"South"_s, u"Alpha"_s, u"Beta"_s}));
    // The plain sum, 26, holds because the two curricula have no grade name in common; a shared
    // one would be counted once.
    QCOMPARE(registry()->mergedGradeLevels().size(), 14 + 12);
    // "Mathematics" appears in both and is kept once, at its first place.
    const QStringList areas = registry()->mergedLearningAreas();
    QCOMPARE(areas.count(u"Mathematics"_s), 1);
    QCOMPARE(areas.size(), 9 + 12 - 1);
    QCOMPARE(areas.first(), u"Mathematics"_s);

    const QList<CurriculumDefinition> selected = registry()->selectedCurricula();
    QCOMPARE(selected.size(), 2);
    QCOMPARE(selected.at(1).id, u"kenyan_844"_s);
    QCOMPARE(registry()->activeCurriculum().id, u"kenyan_cbc"_s);

    registry()->setSelectedCurricula({u"american_k12"_s, u"generic"_s});
    const QStringList grades = registry()->mergedGradeLevels();
    QCOMPARE(grades.count(u"Grade 1"_s), 1);
    // Thirteen entries, indexes 0 to 12, come before it. "Grade 1" exists in both curricula and
    // keeps its earlier place, while "Grade 6" is not among the American names and is appended.
    QCOMPARE(grades.indexOf(u"Grade 6"_s), 13); // generic's own grades follow the American ones
    QCOMPARE(registry()->learningAreasFor(u"GEN"_s).size(), 6);

    registry()->setSelectedCurricula({u"generic"_s});
    QCOMPARE(registry()->gradeLevelsFor(QString()).first(), u"Grade 1"_s);
    // A recognised key reaches a curriculum outside the selection: only generic is selected, yet
    // IB's 13 grades are returned.
    QCOMPARE(registry()->gradeLevelsFor(u"IB"_s).size(), 13);
    // The unrecognised key falls back to the primary, so these are generic's 12 grades and not
    // IB's 13.
    QCOMPARE(registry()->gradeLevelsFor(u"PYP"_s).size(), 12); // grade names are no curriculum text
}

void SelectionTest::savingWritesFourSettingsAndSignalsOnce_data() {
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QString>("ids");
    QTest::addColumn<QString>("names");

    // Four texts become two ids: "IGCSE" resolves to british_cambridge, the id itself is then a
    // repeat, the blank text is dropped, and "CBC" adds kenyan_cbc. Order of first appearance is
    // kept, and the names are joined with " + " in that same order.
    QTest::newRow("repeats and blanks dropped")
        << QStringList{u"IGCSE"_s, u"british_cambridge"_s, u"   "_s, u"CBC"_s}
        << u"british_cambridge,kenyan_cbc"_s
        << u"British National Curriculum & Cambridge International (IGCSE & A-Levels) + Kenyan CBC "
           u"(Competency-Based Curriculum: 2-6-3-3-3)"_s;
    // An empty list does not empty the selection; kenyan_cbc is stored and active, so there is
    // still a primary.
    QTest::newRow("empty list") << QStringList{} << u"kenyan_cbc"_s
                                << u"Kenyan CBC (Competency-Based Curriculum: 2-6-3-3-3)"_s;
    QTest::newRow("one") << QStringList{u"France"_s} << u"french_bac"_s
                         << u"Syst\u00e8me \u00c9ducatif Fran\u00e7ais (Primaire, Coll\u00e8ge, Lyc\u00e9e & "
                            u"Baccalaur\u00e9at)"_s;
}

void SelectionTest::savingWritesFourSettingsAndSignalsOnce() {
    QFETCH(QStringList, texts);
    QFETCH(QString, ids);
    QFETCH(QString, names);

    // The part before the first comma is the primary, for example british_cambridge in
    // "british_cambridge,kenyan_cbc".
    const QString first = ids.section(u',', 0, 0);
    QString seenInSlot;
    QSignalSpy spy(LocalizationManager::instance(), &LocalizationManager::curriculumChanged);
    // Receivers must find the settings and the registry already updated.
    const auto connection = connect(
        LocalizationManager::instance(), &LocalizationManager::curriculumChanged, this, [&seenInSlot] {
            // The slot runs synchronously inside the emit, on the same thread, so this records the
            // state at the moment of the signal. Reading it after the save returned could not show
            // whether the signal came too early.
            seenInSlot = storedSetting(u"curriculum_ids"_s) + u'|' + registry()->activeCurriculumId();
        });

    registry()->setSelectedCurricula(texts);
    // The lambda holds a reference to a local string while its context object, the test class,
    // outlives this function, so the connection must end before the function returns.
    disconnect(connection);

    QCOMPARE(spy.count(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), first);
    QCOMPARE(seenInSlot, ids + u'|' + first);
    QCOMPARE(registry()->selectedCurriculumIds(), ids.split(u','));
    QCOMPARE(registry()->activeCurriculumId(), first);
    QCOMPARE(storedSetting(u"curriculum_ids"_s), ids);
    // The primary id is stored under two keys, and loading reads curriculum_id before
    // curriculum_type.
    QCOMPARE(storedSetting(u"curriculum_id"_s), first);
    QCOMPARE(storedSetting(u"curriculum_type"_s), first);
    QCOMPARE(storedSetting(u"curriculum"_s), names);

    // Saving the same selection again still signals.
    registry()->setSelectedCurricula(texts);
    // The spy keeps counting from the first save, so two means exactly one more signal.
    QCOMPARE(spy.count(), 2);
}

void SelectionTest::setActiveCurriculumReplacesSelection() {
    registry()->setSelectedCurricula({u"kenyan_844"_s, u"generic"_s});
    QSignalSpy spy(LocalizationManager::instance(), &LocalizationManager::curriculumChanged);

    // A blank text is ignored altogether. It is not resolved to the primary, which would have cut
    // the selection from two entries to one.
    registry()->setActiveCurriculum(u"  "_s);
    QCOMPARE(spy.count(), 0);
    QCOMPARE(registry()->selectedCurriculumIds().size(), 2);

    // The new curriculum replaces both selected ones; it is not merely moved to the front of the
    // list.
    registry()->setActiveCurriculum(u"WAEC"_s);
    QCOMPARE(spy.count(), 1);
    QCOMPARE(registry()->selectedCurriculumIds(), QStringList{u"waec_west_africa"_s});
    QCOMPARE(storedSetting(u"curriculum_ids"_s), u"waec_west_africa"_s);
}

// The four keys are one change: the last one refused stores none, keeps the selection in use,
// tells no page and answers the database's sentence.
void SelectionTest::aRefusedKeyStoresNoneOfTheSelection_data() {
    QTest::addColumn<QStringList>("triggers");
    // The trigger fires on updates only, so the key must already have a row. RAISE(ABORT) undoes
    // just the failing statement, so keys written earlier in the same transaction disappear only
    // if the save rolls it back.
    QTest::newRow("the last key") << QStringList{
        u"CREATE TRIGGER refuse BEFORE UPDATE ON school_settings WHEN "
        "NEW.key = 'curriculum' BEGIN SELECT RAISE(ABORT, 'refused'); END"_s};
    QTest::newRow("the commit") << refusingCommit(u"school_settings"_s);
}

void SelectionTest::aRefusedKeyStoresNoneOfTheSelection() {
    QFETCH(QStringList, triggers);
    // This save has to precede the triggers: it creates the rows they act on and would otherwise
    // be refused itself. It also leaves a selection that differs from the refused one.
    registry()->setSelectedCurricula({u"kenyan_844"_s, u"generic"_s});
    for (const QString &trigger : triggers)
        QVERIFY(exec(m_database->db(), trigger));
    // Taken with the triggers already in place, as sorted rows of the whole table, so a change to
    // any setting shows up and not just one to the four keys.
    const QStringList before =
        queryRows(m_database->db(), u"SELECT key, value FROM school_settings ORDER BY key"_s);
    QSignalSpy spy(LocalizationManager::instance(), &LocalizationManager::curriculumChanged);

    QString error;
    QVERIFY(!registry()->setSelectedCurricula({u"american_k12"_s}, &error));

    QVERIFY2(!error.isEmpty(), "no sentence");
    QCOMPARE(queryRows(m_database->db(), u"SELECT key, value FROM school_settings ORDER BY key"_s), before);
    QCOMPARE(registry()->selectedCurriculumIds(), (QStringList{u"kenyan_844"_s, u"generic"_s}));
    QCOMPARE(spy.count(), 0);
}

void SelectionTest::loadCurriculumSettings_data() {
    QTest::addColumn<QStringList>("before"); // selection held while loading
    QTest::addColumn<QStringList>("keys");   // the four keys: ids, id, type, name; "<none>" leaves it out
    QTest::addColumn<QStringList>("expected");

    const QString none = u"<none>"_s;
    const QStringList cbc{u"kenyan_cbc"_s};
    QTest::newRow("nothing stored") << cbc << QStringList{none, none, none, none} << cbc;
    QTest::newRow("only the name") << cbc
                                   << QStringList{none, none, none, u"Kenyan 8-4-4 System (KCPE & KCSE)"_s}
                                   << QStringList{u"kenyan_844"_s};
    // The pieces are trimmed and resolved one by one: "IGCSE" and "ib" are kept, the empty piece
    // is skipped and "igcse" is a repeat. The other keys say generic, which would show if they
    // were used.
    QTest::newRow("ids win over the rest")
        << cbc << QStringList{u" IGCSE , ib,,igcse"_s, u"generic"_s, u"generic"_s, none}
        << QStringList{u"british_cambridge"_s, u"ib_international"_s};
    // A piece holding a blank is not empty, so it is resolved like unknown text and becomes the
    // held primary, indian_cbse, in the middle of the list. Saving differs: there blank texts are
    // dropped.
    QTest::newRow("blank piece is the held primary")
        << QStringList{u"indian_cbse"_s} << QStringList{u"generic, ,french_bac"_s, none, none, none}
        << QStringList{u"generic"_s, u"indian_cbse"_s, u"french_bac"_s};
    // Splitting ",," yields only empty pieces, so the list counts as absent and the next key is
    // tried.
    QTest::newRow("commas only fall back to curriculum_id")
        << cbc << QStringList{u",,"_s, u"american_k12"_s, none, none} << QStringList{u"american_k12"_s};
    // Empty values are passed over like missing ones. The chain ends at curriculum_type, so the
    // name "Generic" is not used.
    QTest::newRow("empty id falls to type")
        << cbc << QStringList{u""_s, u""_s, u"WAEC"_s, u"Generic"_s} << QStringList{u"waec_west_africa"_s};
    // Two blanks are not an empty value: they are accepted as the stored id and resolve to the
    // held primary, so "WAEC" in the next key is not reached.
    QTest::newRow("blank id stops the chain") << cbc << QStringList{none, u"  "_s, u"WAEC"_s, none} << cbc;
    QTest::newRow("unknown text is the held primary")
        << QStringList{u"generic"_s} << QStringList{none, u"Home-school"_s, none, none}
        << QStringList{u"generic"_s};
}

void SelectionTest::loadCurriculumSettings() {
    QFETCH(QStringList, before);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, expected);

    registry()->setSelectedCurricula(before);
    // Setting the held selection has just written all four keys. They are removed so that memory
    // keeps that selection while the table holds only what the row specifies.
    QVERIFY(exec(m_database->db(),
                 u"DELETE FROM school_settings WHERE key IN "
                 u"('curriculum_ids', 'curriculum_id', 'curriculum_type', 'curriculum')"_s));
    const QStringList names{u"curriculum_ids"_s, u"curriculum_id"_s, u"curriculum_type"_s, u"curriculum"_s};
    for (int i = 0; i < names.size(); ++i) {
        // The marker leaves the row out altogether, which keeps a missing key distinct from one
        // stored as an empty string.
        if (keys.at(i) != u"<none>"_s)
            QVERIFY(DatabaseManager::instance()->setSetting(names.at(i), keys.at(i)));
    }

    QSignalSpy spy(LocalizationManager::instance(), &LocalizationManager::curriculumChanged);
    registry()->loadCurriculumSettings();
    // Loading updates the registry without the signal that saving sends.
    QCOMPARE(spy.count(), 0);
    QCOMPARE(registry()->selectedCurriculumIds(), expected);
    QCOMPARE(registry()->activeCurriculumId(), expected.first());
}

// A school's curricula, language and currency that could not be read are no choice of the
// defaults: the load says it failed and what was in use stays; read again, the school's own.
void SelectionTest::unreadChoicesKeepTheOnesInUse() {
    registry()->setSelectedCurricula({u"british_cambridge"_s});
    LocalizationManager::instance()->setCurrency(u"UGX"_s, u"USh"_s);
    // Written straight to the table, past the registry and the localisation manager, so stored
    // values (ib_international, NGN) differ from those in use (british_cambridge, UGX). Each later
    // check can therefore tell which source was followed.
    QVERIFY(DatabaseManager::instance()->setSetting(u"curriculum_ids"_s, u"ib_international"_s));
    QVERIFY(DatabaseManager::instance()->setSetting(u"currency_code"_s, u"NGN"_s));
    // Both flags start as true, so the checks below pass only if the loads actually reported
    // failure.
    bool curriculaRead = true;
    bool localeRead = true;
    {
        UnreadableColumn choices(m_database->db(), u"school_settings"_s, u"value"_s,
                                 u"key IN ('curriculum_ids', 'currency_code')"_s);
        QVERIFY(choices.ok());
        curriculaRead = registry()->loadCurriculumSettings();
        localeRead = LocalizationManager::instance()->loadLocaleSettings();
        // The column must be readable again before the second pair of loads, which expects the
        // stored values.
        QVERIFY(choices.putBack());
    }
    QVERIFY(!curriculaRead);
    QVERIFY(!localeRead);
    QCOMPARE(registry()->selectedCurriculumIds(), QStringList{u"british_cambridge"_s});
    QCOMPARE(LocalizationManager::instance()->currencyCode(), u"UGX"_s);

    QVERIFY(registry()->loadCurriculumSettings());
    QVERIFY(LocalizationManager::instance()->loadLocaleSettings());
    QCOMPARE(registry()->selectedCurriculumIds(), QStringList{u"ib_international"_s});
    QCOMPARE(LocalizationManager::instance()->currencyCode(), u"NGN"_s);
    // The currency lives in a singleton and init resets only the curricula, so it is set again
    // here before the next test.
    LocalizationManager::instance()->setCurrency(u"KES"_s, QString());
}

void SelectionTest::reopenFillsMissingLearnerCurriculumIds() {
    // IB is the primary because no text, grade or stored id below points to it; finding it on a
    // learner proves the last fallback was used.
    registry()->setSelectedCurricula({u"ib_international"_s});
    const QString insert =
        u"INSERT INTO students (admission_no, full_name, gender, dob, nemis_upi, grade_level, "
        u"stream, pathway, boarding_status, guardian_name, guardian_phone, guardian_email, "
        u"created_at, curriculum, curriculum_id) VALUES ('%1', 'L', 'F', '2015-01-01', '', "
        u"'%2', 'East', '', 'Day', 'G', '0700', '', '2026-01-01', '%3', '%4')"_s;
    QSqlDatabase db = m_database->db();
    // "Form 2" by itself would give kenyan_844, so the expected kenyan_cbc shows that text
    // outranks grade. The null string argument puts an empty id into the row, not a NULL.
    QVERIFY(exec(db, insert.arg(u"A1"_s, u"Form 2"_s, u"Kenyan CBC (2-6-3-3-3)"_s, QString())));
    QVERIFY(exec(db, insert.arg(u"A2"_s, u"Form 2"_s, u"Home-school"_s, QString())));
    // The text "Cambridge" would resolve to british_cambridge, so a back-fill that overwrote the
    // stored generic would be noticed.
    QVERIFY(exec(db, insert.arg(u"A3"_s, u"Year 4 (Key Stage 2)"_s, u"Cambridge"_s, u"generic"_s)));
    QVERIFY(exec(db, insert.arg(u"A4"_s, u"Kindergarten"_s, u""_s, QString())));

    // Reopening the file runs the schema procedure, which back-fills the empty ids.
    const QString path = m_database->path();
    DatabaseManager::instance()->closeDatabase();
    QVERIFY(DatabaseManager::instance()->openDatabase(path));
    // Fetched again because the earlier handle was taken before the database was closed.
    db = m_database->db();

    const auto idOf = [&db](const char *admission) {
        return scalar(db, u"SELECT curriculum_id FROM students WHERE admission_no = '"_s +
                              QLatin1String(admission) + u"'"_s)
            .toString();
    };
    QCOMPARE(idOf("A1"), u"kenyan_cbc"_s);       // the curriculum text decides
    QCOMPARE(idOf("A2"), u"kenyan_844"_s);       // then the grade naming
    QCOMPARE(idOf("A3"), u"generic"_s);          // a stored id is left alone
    QCOMPARE(idOf("A4"), u"ib_international"_s); // else the primary curriculum
}

// After one open has looked at the learners, the next looks only at those added since: a
// learner it has seen is not read again (an id emptied behind the program's back stays empty,
// which only a scan would mend), a learner added since is filled, and a file that lost the
// mark is looked at whole.
void SelectionTest::reopenLooksOnlyAtLearnersAddedSince_data() {
    QTest::addColumn<bool>("addAnother");
    QTest::addColumn<bool>("dropMark");
    QTest::addColumn<QString>("seenAfter");
    QTest::addColumn<QString>("addedAfter");
    QTest::newRow("nobody added") << false << false << u""_s << u"<none>"_s;
    QTest::newRow("one added") << true << false << u""_s << u"kenyan_844"_s;
    // Without the mark the seen learner is scanned again, and the text "Kenyan CBC (2-6-3-3-3)"
    // restores kenyan_cbc.
    QTest::newRow("mark lost") << true << true << u"kenyan_cbc"_s << u"kenyan_844"_s;
}

void SelectionTest::reopenLooksOnlyAtLearnersAddedSince() {
    QFETCH(bool, addAnother);
    QFETCH(bool, dropMark);
    const QString insert =
        u"INSERT INTO students (admission_no, full_name, gender, dob, nemis_upi, grade_level, "
        u"stream, pathway, boarding_status, guardian_name, guardian_phone, guardian_email, "
        u"created_at, curriculum, curriculum_id) VALUES ('%1', 'L', 'F', '2015-01-01', '', "
        u"'%2', 'East', '', 'Day', 'G', '0700', '', '2026-01-01', '%3', '')"_s;
    const QString path = m_database->path();
    const auto reopen = [&path] {
        DatabaseManager::instance()->closeDatabase();
        return DatabaseManager::instance()->openDatabase(path);
    };
    QVERIFY(exec(m_database->db(), insert.arg(u"SEEN"_s, u"Grade 4"_s, u"Kenyan CBC (2-6-3-3-3)"_s)));
    // This first reopening fills the learner's id and sets the mark. The id must be emptied after
    // it, since emptying it earlier would only give this pass something to fill.
    QVERIFY(reopen());
    QVERIFY(exec(m_database->db(), u"UPDATE students SET curriculum_id = '' WHERE admission_no = 'SEEN'"_s));
    if (addAnother) QVERIFY(exec(m_database->db(), insert.arg(u"ADDED"_s, u"Form 2"_s, u"8-4-4"_s)));
    if (dropMark)
        QVERIFY(exec(m_database->db(),
                     u"DELETE FROM school_settings WHERE key = 'learner_curriculum_ids_filled_through'"_s));
    // The reopening under test: what it fills depends on the mark and on learners inserted since
    // the previous one.
    QVERIFY(reopen());

    const auto idOf = [this](const char *admission) {
        // An invalid value means no such row. Converting it directly would give an empty string
        // and hide the difference from an empty id.
        const QVariant id =
            scalar(m_database->db(), u"SELECT curriculum_id FROM students WHERE admission_no = '"_s +
                                         QLatin1String(admission) + u"'"_s);
        return id.isValid() ? id.toString() : u"<none>"_s;
    };
    QTEST(idOf("SEEN"), "seenAfter");
    QTEST(idOf("ADDED"), "addedAfter");
}

// The school's file and the sandbox are given different curricula and languages, so values left
// over from the sandbox would fail the checks after the return.
void SelectionTest::leavingASandboxReloadsTheSchoolsPreferences() {
    registry()->setSelectedCurricula({u"generic"_s, u"IB"_s});
    QVERIFY(DatabaseManager::instance()->setSetting(u"language"_s, u"fr"_s));
    QVERIFY(DatabaseManager::instance()->setSetting(u"currency_code"_s, u"EUR"_s));

    const QString primary = m_database->path();
    const QString sandbox = m_database->folder() + u"/sandbox.sqlite3"_s;
    QVERIFY(DatabaseManager::instance()->openDatabase(sandbox));
    // Records which file to go back to; reopenDatabase is given no path and is expected to end at
    // this one.
    DatabaseManager::instance()->setSandboxState(primary, u"Consultant"_s);
    // Saved while the sandbox is open, so it changes the selection in memory but must not reach
    // the school's file, which still holds generic and IB.
    registry()->setSelectedCurricula({u"kenyan_844"_s});
    LocalizationManager::instance()->setLanguage(u"de"_s);

    QString error;
    QVERIFY2(DatabaseManager::instance()->reopenDatabase(&error), qPrintable(error));
    QCOMPARE(DatabaseManager::instance()->databasePath(), primary);
    QCOMPARE(registry()->selectedCurriculumIds(), QStringList({u"generic"_s, u"ib_international"_s}));
    QCOMPARE(LocalizationManager::instance()->language(), u"fr"_s);
    QCOMPARE(LocalizationManager::instance()->currencyCode(), u"EUR"_s);
    // The sandbox state belongs to the database singleton, which outlives this test, so it is
    // cleared by hand.
    DatabaseManager::instance()->setSandboxState(QString(), QString());
}

// Supplies a main function with a core application only, so the tests need no display. The moc
// output is included below because the Q_OBJECT class is declared in this source file and not in a
// header.
QTEST_GUILESS_MAIN(SelectionTest)
#include "tst_selection.moc"
