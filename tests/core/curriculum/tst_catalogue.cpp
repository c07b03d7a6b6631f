/*
 * Checks the built-in catalogue of nine curricula and the free CBC functions against fixed
 * expectations, from general rules down to exact texts. A slot ending in _data fills a table, and
 * the slot of the same name without the ending runs once per row. General rules take their rows
 * from the registry itself, so an added entry is tested without a new row, whereas sizes and
 * sample texts are spelled out by id. A further check grades scores at the edges of each printed
 * band and compares the two. No slot changes the registry's selection, which the first test needs
 * in its starting state.
 */
#include "core/curriculum/CbcRubric.h"
#include "core/curriculum/CurriculumRegistry.h"

#include <QRegularExpression>
#include <QSet>
#include <QTest>

#include <cmath>
#include <limits>

using namespace quellora;
using namespace Qt::StringLiterals;

namespace {

// Searches the catalogue in order and returns a copy of the entry. An unknown id gives a default
// record with empty lists, so a caller should compare a text such as the id before it asks a list
// for its first or last item.
CurriculumDefinition entry(const QString &id) {
    for (const CurriculumDefinition &definition : CurriculumRegistry::instance()->curricula()) {
        if (definition.id == id) return definition;
    }
    return {};
}

// The column name has to match the variable in the QFETCH of the test that uses the rows. The id
// serves as the row tag, so a failure names the curriculum it belongs to.
void addOneRowPerEntry() {
    QTest::addColumn<CurriculumDefinition>("definition");
    for (const CurriculumDefinition &definition : CurriculumRegistry::instance()->curricula())
        QTest::newRow(qPrintable(definition.id)) << definition;
}

// Ordered from best to worst, because entryInvariants uses the position of a colour as its rank.
// Moving a colour changes which band sequences pass.
const QStringList kPalette = {u"#059669"_s, u"#10b981"_s, u"#0284c7"_s, u"#0ea5e9"_s,
                              u"#38bdf8"_s, u"#d97706"_s, u"#f59e0b"_s, u"#fbbf24"_s,
                              u"#ea580c"_s, u"#dc2626"_s, u"#991b1b"_s};

} // namespace

// Qt Test finds the tests through the private slots and runs them in declaration order. A slot
// ending in _data is not a test of its own but is called before its partner to supply the rows.
class CatalogueTest : public QObject {
    Q_OBJECT

private slots:
    void registryStartsWithNineEntriesAndCbcSelected();
    void defaultRecordsAreEmpty();
    void idsAndShortNamesAreUnique();
    void entryInvariants_data();
    void entryInvariants();
    void entrySizesAndSamples_data();
    void entrySizesAndSamples();
    void exactTexts();
    void bandsAgreeWithTheGradingScales_data();
    void bandsAgreeWithTheGradingScales();
    void cbcRubric_data();
    void cbcRubric();
    void cbcFixedLists();
    void listsForCurriculumText_data();
    void listsForCurriculumText();
};

// The order of the entries is tested along with their ids, since the list comparison is by
// position. The starting selection holds one id, and that same id is the active one.
void CatalogueTest::registryStartsWithNineEntriesAndCbcSelected() {
    CurriculumRegistry *registry = CurriculumRegistry::instance();
    QCOMPARE(CurriculumRegistry::instance(), registry);

    QStringList ids;
    for (const CurriculumDefinition &definition : registry->curricula())
        ids << definition.id;
    QCOMPARE(ids, QStringList({u"kenyan_cbc"_s, u"kenyan_844"_s, u"british_cambridge"_s,
                               u"ib_international"_s, u"american_k12"_s, u"indian_cbse"_s, u"french_bac"_s,
                               u"waec_west_africa"_s, u"generic"_s}));
    QCOMPARE(registry->activeCurriculumId(), u"kenyan_cbc"_s);
    QCOMPARE(registry->selectedCurriculumIds(), QStringList{u"kenyan_cbc"_s});
}

// A default record is also what entry() returns for an unknown id, so these empty texts and zero
// numbers are how a missed lookup shows itself.
void CatalogueTest::defaultRecordsAreEmpty() {
    const CurriculumDefinition definition;
    QVERIFY(definition.id.isEmpty() && definition.name.isEmpty() && definition.flag.isEmpty());
    QVERIFY(definition.gradeLevels.isEmpty() && definition.rubricBands.isEmpty());
    QCOMPARE(definition.maxPoints, 0.0);
    const RubricBand band;
    QVERIFY(band.code.isEmpty() && band.scoreRange.isEmpty() && band.colour.isEmpty());
    QCOMPARE(band.points, 0.0);
    const CbcRubricLevel level;
    QCOMPARE(level.points, 0);
}

// Puts ids and short names into sets and compares the set sizes with the list size. A duplicate is
// stored once, so two equal ids among nine entries would leave eight and fail.
void CatalogueTest::idsAndShortNamesAreUnique() {
    QSet<QString> ids, shortNames;
    const QRegularExpression idPattern(u"^[a-z0-9_]+$"_s);
    const QList<CurriculumDefinition> all = CurriculumRegistry::instance()->curricula();
    for (const CurriculumDefinition &definition : all) {
        QVERIFY2(idPattern.match(definition.id).hasMatch(), qPrintable(definition.id));
        ids.insert(definition.id);
        // Lowered first, so that two short names differing only in case, such as "CBC" and "Cbc",
        // count as the same.
        shortNames.insert(definition.shortName.toLower());
    }
    QCOMPARE(ids.size(), all.size());
    QCOMPARE(shortNames.size(), all.size());
}

void CatalogueTest::entryInvariants_data() {
    addOneRowPerEntry();
}

// Applies the rules each entry must keep: filled-in texts, lists without duplicates, and bands
// that cover 0 to 100 with no gap or overlap. The bands are walked from best to worst, carrying
// the expected upper limit and the palette position from one to the next.
void CatalogueTest::entryInvariants() {
    QFETCH(CurriculumDefinition, definition);

    // Trimming first means that a text made of blanks alone fails just as an empty one does.
    for (const QString &text :
         {definition.id, definition.name, definition.region, definition.flag, definition.gradingScaleName,
          definition.admissionNoLabel, definition.streamLabel, definition.termLabel, definition.currencyCode,
          definition.languageCode, definition.description, definition.shortName})
        QVERIFY(!text.trimmed().isEmpty());

    for (const QStringList &list : {definition.gradeLevels, definition.learningAreas, definition.streamNames,
                                    definition.coreCompetencies}) {
        QVERIFY(list.size() >= 3);
        // Duplicates vanish in the set, so a repeated item makes it smaller than the list. The
        // comparison is exact, so items differing only in case or in spaces count as different.
        QCOMPARE(QSet<QString>(list.cbegin(), list.cend()).size(), list.size());
        for (const QString &item : list)
            QVERIFY(!item.trimmed().isEmpty());
    }

    const QList<RubricBand> &bands = definition.rubricBands;
    QVERIFY(bands.size() >= 3);
    // Both limits are whole numbers captured for the arithmetic below, and the anchors refuse any
    // text around them: "50-59%" matches, "50 - 59%" does not.
    const QRegularExpression range(u"^(\\d+)-(\\d+)%$"_s);
    const QRegularExpression colour(u"^#[0-9a-f]{6}$"_s);
    QSet<QString> codes;
    // The upper limit the next band must have. With a first band of 90-100% it goes from 100 to
    // 89, so the second band has to end at 89.
    int expectedTop = 100;
    int paletteIndex = 0;
    for (int i = 0; i < bands.size(); ++i) {
        const RubricBand &band = bands.at(i);
        codes.insert(band.code);
        QVERIFY(!band.label.isEmpty());

        const QRegularExpressionMatch match = range.match(band.scoreRange);
        // Has to come before the captures are read: without a match they are empty and toInt()
        // would quietly give 0.
        QVERIFY2(match.hasMatch(), qPrintable(band.scoreRange));
        QCOMPARE(match.captured(2).toInt(), expectedTop);
        // A band may be a single percent wide, but its lower limit may not lie above its upper
        // one.
        QVERIFY(match.captured(1).toInt() <= expectedTop);
        expectedTop = match.captured(1).toInt() - 1;

        // Points must fall strictly, so two neighbouring bands with equal points fail. The first
        // band has no neighbour above it to compare with.
        if (i > 0) QVERIFY2(band.points < bands.at(i - 1).points, qPrintable(band.code));

        // Colours come from the palette, best to worst, never going back up.
        QVERIFY(colour.match(band.colour).hasMatch());
        // A colour outside the palette gives -1, which is below the starting position 0, so the
        // next check refuses it too. An equal position passes, because neighbouring bands may
        // share a colour.
        const int index = kPalette.indexOf(band.colour);
        QVERIFY2(index >= paletteIndex, qPrintable(band.code));
        paletteIndex = index;
    }
    QCOMPARE(expectedTop, -1); // the last band starts at 0
    QCOMPARE(codes.size(), bands.size());
    QCOMPARE(bands.first().colour, u"#059669"_s);

    // Elsewhere the maximum equals the points of the best band. Here the scale ends at 20 while
    // the best band is listed with 18 points, so both numbers are pinned separately.
    if (definition.id == u"french_bac"_s) {
        QCOMPARE(definition.maxPoints, 20.0);
        QCOMPARE(bands.first().points, 18.0);
    } else {
        QCOMPARE(definition.maxPoints, bands.first().points);
    }
}

// One row per catalogue entry, typed in by hand rather than read from the registry, so that an
// item lost from a list or a changed maximum shows up as a difference.
void CatalogueTest::entrySizesAndSamples_data() {
    QTest::addColumn<QString>("id");
    QTest::addColumn<QList<int>>("sizes"); // grades, areas, streams, bands, competencies
    QTest::addColumn<double>("maxPoints");
    QTest::addColumn<QString>("shortName");
    QTest::addColumn<QString>("lastGrade");
    QTest::addColumn<QString>("currency");
    QTest::addColumn<QString>("language");

    // Read in the order of the sizes column: 14 grades, 9 learning areas, 6 streams, 8 bands and 7
    // competencies.
    QTest::newRow("cbc") << u"kenyan_cbc"_s << QList<int>{14, 9, 6, 8, 7} << 8.0 << u"CBC"_s
                         << u"Grade 12 (Senior)"_s << u"KES"_s << u"sw"_s;
    QTest::newRow("844") << u"kenyan_844"_s << QList<int>{12, 12, 6, 12, 5} << 12.0 << u"8-4-4"_s
                         << u"Form 4 (KCSE)"_s << u"KES"_s << u"en"_s;
    QTest::newRow("cambridge") << u"british_cambridge"_s << QList<int>{14, 9, 5, 9, 5} << 9.0 << u"IGCSE"_s
                               << u"Year 13 (A-Level)"_s << u"GBP"_s << u"en"_s;
    QTest::newRow("ib") << u"ib_international"_s << QList<int>{13, 9, 4, 7, 5} << 7.0 << u"IB"_s
                        << u"DP2 (Grade 12)"_s << u"USD"_s << u"en"_s;
    QTest::newRow("american") << u"american_k12"_s << QList<int>{13, 8, 4, 8, 4} << 4.0 << u"US-K12"_s
                              << u"Grade 12 (Senior)"_s << u"USD"_s << u"en"_s;
    QTest::newRow("indian") << u"indian_cbse"_s << QList<int>{12, 7, 4, 8, 4} << 10.0 << u"CBSE"_s
                            << u"Class 12 (Board Exam)"_s << u"INR"_s << u"en"_s;
    QTest::newRow("french") << u"french_bac"_s << QList<int>{12, 8, 3, 6, 4} << 20.0 << u"BAC"_s
                            << u"Terminale (Baccalauréat)"_s << u"EUR"_s << u"fr"_s;
    QTest::newRow("waec") << u"waec_west_africa"_s << QList<int>{12, 8, 4, 8, 4} << 9.0 << u"WAEC"_s
                          << u"SSS 3 (WASSCE)"_s << u"NGN"_s << u"en"_s;
    QTest::newRow("generic") << u"generic"_s << QList<int>{12, 6, 3, 5, 4} << 4.0 << u"GEN"_s << u"Grade 12"_s
                             << u"USD"_s << u"en"_s;
}

void CatalogueTest::entrySizesAndSamples() {
    QFETCH(QString, id);
    QFETCH(QList<int>, sizes);
    QFETCH(double, maxPoints);
    QFETCH(QString, shortName);
    QFETCH(QString, lastGrade);
    QFETCH(QString, currency);
    QFETCH(QString, language);

    const CurriculumDefinition definition = entry(id);
    // Guards the rest: for an unknown id entry() returns an empty record, and QCOMPARE leaves the
    // test here, before last() is called on an empty list.
    QCOMPARE(definition.id, id);
    // Built in the same order as the sizes column. The casts are needed because size() returns a
    // wider type, which a braced list of int does not accept without one.
    QCOMPARE(QList<int>({int(definition.gradeLevels.size()), int(definition.learningAreas.size()),
                         int(definition.streamNames.size()), int(definition.rubricBands.size()),
                         int(definition.coreCompetencies.size())}),
             sizes);
    QCOMPARE(definition.maxPoints, maxPoints);
    QCOMPARE(definition.shortName, shortName);
    QCOMPARE(definition.gradeLevels.last(), lastGrade);
    QCOMPARE(definition.currencyCode, currency);
    QCOMPARE(definition.languageCode, language);
}

// Pins single texts at chosen positions, above all those with accents, symbols or special codes,
// which the size checks would let through if they were altered.
void CatalogueTest::exactTexts() {
    const CurriculumDefinition cbc = entry(u"kenyan_cbc"_s);
    QCOMPARE(cbc.name, u"Kenyan CBC (Competency-Based Curriculum: 2-6-3-3-3)"_s);
    QCOMPARE(cbc.gradeLevels.first(), u"PP1"_s);
    // Counting from 0, PP1 and PP2 take positions 0 and 1, so Grade 1 is at 2 and Grade 6 at 7.
    QCOMPARE(cbc.gradeLevels.at(7), u"Grade 6 (KPSEA)"_s);
    QCOMPARE(cbc.learningAreas.last(), u"Religious Education (CRE/IRE)"_s);
    QCOMPARE(cbc.rubricBands.at(4).code, u"AE1"_s);
    QCOMPARE(cbc.rubricBands.at(4).scoreRange, u"50-59%"_s);

    // Flags: country flags are two regional indicators, the globes one code point each.
    const QList<uint> kenya = cbc.flag.toUcs4();
    // The extra parentheses keep the comma inside the braces from being read by the macro as a
    // further argument. The lists of one element below have no comma and do without.
    QCOMPARE(kenya, (QList<uint>{0x1F1F0, 0x1F1EA}));
    // QString counts UTF-16 units, and each code point above U+FFFF takes two. A flag of two
    // indicators therefore has size 4, and a globe size 2.
    QCOMPARE(cbc.flag.size(), 4);
    QCOMPARE(entry(u"kenyan_844"_s).flag, cbc.flag);
    QCOMPARE(entry(u"ib_international"_s).flag.toUcs4(), QList<uint>{0x1F310});
    QCOMPARE(entry(u"generic"_s).flag.toUcs4(), QList<uint>{0x1F30D});
    QCOMPARE(entry(u"generic"_s).flag.size(), 2);
    QCOMPARE(entry(u"waec_west_africa"_s).flag.toUcs4(), (QList<uint>{0x1F1F3, 0x1F1EC}));

    const CurriculumDefinition k844 = entry(u"kenyan_844"_s);
    // A case of two neighbouring bands sharing a colour, which the palette rule in entryInvariants
    // permits.
    QCOMPARE(k844.rubricBands.at(0).colour, k844.rubricBands.at(1).colour);
    QCOMPARE(k844.rubricBands.at(9).label, u"Below Avg"_s);

    const CurriculumDefinition french = entry(u"french_bac"_s);
    QCOMPARE(french.name, u"Syst\u00e8me \u00c9ducatif Fran\u00e7ais (Primaire, Coll\u00e8ge, Lyc\u00e9e & "
                          u"Baccalaur\u00e9at)"_s);
    QCOMPARE(french.admissionNoLabel, u"N\u00b0 Matricule"_s);
    QCOMPARE(french.gradeLevels.at(5), u"6\u00e8me (Coll\u00e8ge)"_s);
    QCOMPARE(french.description,
             u"Programme national du Minist\u00e8re de l'\u00c9ducation Nationale de France "
             u"menant au dipl\u00f4me du Baccalaur\u00e9at."_s);
    QCOMPARE(french.rubricBands.last().code, u"<8"_s);
    QCOMPARE(french.rubricBands.last().label, u"Non Admis"_s);

    QList<double> american;
    // The loop binds to a data member of the returned record, which keeps the whole temporary
    // alive until the loop ends. Behind a getter returning a reference, the list would be gone
    // before the first pass.
    for (const RubricBand &band : entry(u"american_k12"_s).rubricBands)
        american << band.points;
    QCOMPARE(american, (QList<double>{4.0, 3.7, 3.3, 3.0, 2.7, 2.3, 2.0, 0.0}));

    QCOMPARE(entry(u"british_cambridge"_s).rubricBands.first().code, u"9 (A*)"_s);
    QCOMPARE(entry(u"british_cambridge"_s).rubricBands.last().points, 0.0);
    // A band that names two grades; bandsAgreeWithTheGradingScales splits such a code at the
    // slash.
    QCOMPARE(entry(u"waec_west_africa"_s).rubricBands.at(6).code, u"D7/E8"_s);
    QCOMPARE(entry(u"indian_cbse"_s).admissionNoLabel, u"Roll No / Admission No"_s);
}

void CatalogueTest::bandsAgreeWithTheGradingScales_data() {
    addOneRowPerEntry();
}

// The printed key and the grading tables are kept apart; a key that drifts from the grades
// would print one grade and store another. A band such as "A+/A" or "D/F" spans several
// grades, of which the lowest is one it names.
void CatalogueTest::bandsAgreeWithTheGradingScales() {
    QFETCH(CurriculumDefinition, definition);
    const CurriculumRegistry *registry = CurriculumRegistry::instance();
    const QRegularExpression range(u"^(\\d+)-(\\d+)%$"_s);

    for (const RubricBand &band : definition.rubricBands) {
        const QString where = band.code + u" at "_s + band.scoreRange;
        const QRegularExpressionMatch match = range.match(band.scoreRange);
        QVERIFY2(match.hasMatch(), qPrintable(where));
        const double low = match.captured(1).toDouble();
        const double high = match.captured(2).toDouble();
        // "D7/E8" becomes two grades, while a code without a slash gives a list of one, which is
        // how single-grade bands are told apart below.
        const QStringList grades = band.code.split(u'/');

        const GradeResult atLow = registry->gradeForScore(definition.id, low);
        QVERIFY2(grades.contains(atLow.code), qPrintable(where));
        // A band starting at 0 has nothing under it. For 50-59% the score tried is 49.999, which
        // must get a grade the band does not name, so a scale that rounded to whole percents first
        // would fail.
        if (low > 0) {
            const GradeResult below = registry->gradeForScore(definition.id, low - 0.001);
            QVERIFY2(below.code != atLow.code && !grades.contains(below.code), qPrintable(where));
        }
        if (grades.size() == 1) {
            // Scores between two printed limits belong to the lower band: for 50-59% this grades
            // 59.999. For a band ending at 100 it grades 100.999, so a score above 100 must still
            // get the top grade.
            QCOMPARE(registry->gradeForScore(definition.id, high + 0.999).code, band.code);
            QCOMPARE(atLow.points, band.points);
            QCOMPARE(atLow.colour, band.colour);
            // Only the part after " / " may differ ("Superior / 3.7 GPA", "Non Admis / \u00c9chec").
            QCOMPARE(atLow.label.section(u" / "_s, 0, 0), band.label.section(u" / "_s, 0, 0));
        }
    }
}

// Covers each lower limit and, for several of them, a score just beneath it, such as 90 and 89.9,
// followed by values outside 0 to 100.
void CatalogueTest::cbcRubric_data() {
    QTest::addColumn<double>("score");
    QTest::addColumn<QString>("code");
    QTest::addColumn<int>("points");
    QTest::addColumn<QString>("colour");

    QTest::newRow("100") << 100.0 << u"EE1"_s << 8 << u"#059669"_s;
    QTest::newRow("250 clamps to EE1") << 250.0 << u"EE1"_s << 8 << u"#059669"_s;
    QTest::newRow("90") << 90.0 << u"EE1"_s << 8 << u"#059669"_s;
    QTest::newRow("89.9") << 89.9 << u"EE2"_s << 7 << u"#10b981"_s;
    QTest::newRow("80") << 80.0 << u"EE2"_s << 7 << u"#10b981"_s;
    QTest::newRow("79.99") << 79.99 << u"ME1"_s << 6 << u"#0284c7"_s;
    QTest::newRow("70") << 70.0 << u"ME1"_s << 6 << u"#0284c7"_s;
    QTest::newRow("60") << 60.0 << u"ME2"_s << 5 << u"#0ea5e9"_s;
    QTest::newRow("59.999") << 59.999 << u"AE1"_s << 4 << u"#d97706"_s;
    QTest::newRow("50") << 50.0 << u"AE1"_s << 4 << u"#d97706"_s;
    QTest::newRow("40") << 40.0 << u"AE2"_s << 3 << u"#f59e0b"_s;
    QTest::newRow("30") << 30.0 << u"BE1"_s << 2 << u"#dc2626"_s;
    QTest::newRow("29.99") << 29.99 << u"BE2"_s << 1 << u"#991b1b"_s;
    QTest::newRow("0") << 0.0 << u"BE2"_s << 1 << u"#991b1b"_s;
    QTest::newRow("-3") << -3.0 << u"BE2"_s << 1 << u"#991b1b"_s;
    // NaN compares false with any limit, so it has no natural place on the scale. The lowest level
    // is expected for it, as for a negative score.
    QTest::newRow("NaN") << std::numeric_limits<double>::quiet_NaN() << u"BE2"_s << 1 << u"#991b1b"_s;
    QTest::newRow("+inf") << std::numeric_limits<double>::infinity() << u"EE1"_s << 8 << u"#059669"_s;
}

void CatalogueTest::cbcRubric() {
    QFETCH(double, score);
    QFETCH(QString, code);
    QFETCH(int, points);
    QFETCH(QString, colour);

    const CbcRubricLevel level = cbcRubricForScore(score);
    QCOMPARE(level.code, code);
    QCOMPARE(level.points, points);
    QCOMPARE(level.colour, colour);
    // Here the wording need only be present; cbcFixedLists compares a few of the texts exactly.
    QVERIFY(!level.label.isEmpty() && !level.descriptor.isEmpty());
}

// Covers the free functions, whose lists are separate from the catalogue entry and differ in
// wording: position 7 is "Grade 6" here and "Grade 6 (KPSEA)" there.
void CatalogueTest::cbcFixedLists() {
    const CbcRubricLevel ae1 = cbcRubricForScore(50);
    QCOMPARE(ae1.descriptor, u"Satisfactory progress; needs targeted practice"_s);
    QCOMPARE(cbcRubricForScore(45).descriptor, u"Fair progress; requires remedial guidance"_s);
    QCOMPARE(ae1.label, u"Approaching Expectations"_s);

    QCOMPARE(cbcCoreCompetencies().size(), 7);
    QCOMPARE(cbcCoreCompetencies().at(1), u"2. Self-Efficacy"_s);
    QCOMPARE(cbcGradeLevels().size(), 14);
    QCOMPARE(cbcGradeLevels().at(7), u"Grade 6"_s);
    QCOMPARE(cbcGradeLevels().last(), u"Grade 12 (SSS)"_s);
    QCOMPARE(cbcLearningAreas().size(), 9);
    QCOMPARE(cbcLearningAreas().at(2), u"Kiswahili Lugha"_s);
    QCOMPARE(cbcLearningAreas().last(), u"Religious Education (CRE/IRE/HRE)"_s);

    const QStringList pathways = seniorSchoolPathways();
    QCOMPARE(pathways.size(), 8);
    QCOMPARE(pathways.at(2), u"STEM \u2014 Pure & Applied Sciences"_s);
    QCOMPARE(pathways.last(), u"Arts & Sports Science \u2014 Visual, Performing Arts & Sports"_s);

    // These are display texts, neither ids nor the full names in the catalogue, so they cannot
    // stand in for an id.
    QCOMPARE(defaultCurriculumNames(), QStringList({u"Kenyan CBC (2-6-3-3-3)"_s, u"Kenyan 8-4-4 System"_s,
                                                    u"British Cambridge / IGCSE"_s}));
    QCOMPARE(defaultStreamNames().size(), 8);
    QCOMPARE(defaultStreamNames().at(5), u"Red"_s);

    // The 8-4-4 grade list is the catalogue's own; the CBC one deliberately is not.
    QCOMPARE(gradeLevelsForCurriculumText(u"8-4-4"_s), entry(u"kenyan_844"_s).gradeLevels);
    // Both lists have 14 grades, so a size check would not tell them apart. The last one, for
    // example, is "Grade 12 (SSS)" here and "Grade 12 (Senior)" in the catalogue.
    QVERIFY(cbcGradeLevels() != entry(u"kenyan_cbc"_s).gradeLevels);
}

// The input is free text rather than an id. Letter case does not matter, 8-4-4 takes precedence
// over Cambridge when both appear, and empty text gets the CBC lists.
void CatalogueTest::listsForCurriculumText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("firstGrade");
    QTest::addColumn<QString>("firstArea");

    QTest::newRow("844 lower case") << u"kenyan 8-4-4 system"_s << u"Standard 1"_s << u"Mathematics"_s;
    QTest::newRow("igcse") << u"igcse"_s << u"Year 1 (Key Stage 1)"_s << u"Cambridge Mathematics"_s;
    QTest::newRow("Cambridge") << u"Cambridge"_s << u"Year 1 (Key Stage 1)"_s << u"Cambridge Mathematics"_s;
    QTest::newRow("both, 844 wins") << u"8-4-4 and Cambridge"_s << u"Standard 1"_s << u"Mathematics"_s;
    QTest::newRow("empty") << QString() << u"PP1"_s << u"Mathematics"_s;
    QTest::newRow("Kenyan CBC") << u"Kenyan CBC"_s << u"PP1"_s << u"Mathematics"_s;
}

void CatalogueTest::listsForCurriculumText() {
    QFETCH(QString, text);
    QFETCH(QString, firstGrade);
    QFETCH(QString, firstArea);

    const QStringList grades = gradeLevelsForCurriculumText(text);
    const QStringList areas = learningAreasForCurriculumText(text);
    QCOMPARE(grades.first(), firstGrade);
    QCOMPARE(areas.first(), firstArea);
    // The expected first grade tells which of the three families the row belongs to, since each
    // family starts with a different one. Seven areas are expected here, although the catalogue
    // entry has twelve.
    if (firstGrade == u"Standard 1"_s) {
        QCOMPARE(areas.size(), 7);
        QCOMPARE(areas.at(5), u"Christian Religious Education (CRE)"_s);
    } else if (firstGrade == u"PP1"_s) {
        QCOMPARE(grades, cbcGradeLevels());
        QCOMPARE(areas, cbcLearningAreas());
    } else {
        // Shorter than the catalogue's Cambridge entry, which has 14 grades and 9 areas. The list
        // starts at Year 1, so Year 7 is at position 6.
        QCOMPARE(grades.size(), 13);
        QCOMPARE(grades.at(6), u"Year 7 (Checkpoint)"_s);
        QCOMPARE(areas.size(), 8);
    }
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc file is included below
// because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(CatalogueTest)
#include "tst_catalogue.moc"
