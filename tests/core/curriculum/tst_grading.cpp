/*
 * Checks the registry's grading against a hand-written table of bands, with scores on, just below
 * and outside the bounds. The data functions derive many of their rows from scales(), so a band
 * changed there changes the boundary and out-of-range tests together. Further tests cover means
 * with binary rounding error, the way a key leads to a scale, and the texts of a few bands. One
 * scratch database serves the whole run, and the curriculum selection made by one row stays in
 * force until another call replaces it.
 */
#include "core/curriculum/CbcRubric.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "support/TestDatabase.h"

#include <QTest>

#include <limits>

using namespace quellora;
using namespace quellora::test;
using namespace Qt::StringLiterals;

namespace {

// One band of the expected table, written out by hand so that it does not depend on the registry
// it is compared with.
struct Boundary {
    // Lowest score of the band, itself included. The band ends where the entry before it begins:
    // in kenyan_cbc, EE2 runs from 80 up to but not including 90.
    double bound;
    // Used raw in the row names and turned into a QString with fromUtf8 for the comparison.
    const char *code;
    // Not derivable from the position: french_bac goes 18, 15, 13, 11, 9, 5, and the American "A+"
    // and "A" share 4.0.
    double points;
    // Stated per band because the scales differ: 65 is a passing "B" in kenyan_844 and a failing
    // "D+" in american_k12.
    bool passed;
};

// Lower bounds of each scale, best first; the last entry is the band below the last bound.
const QList<std::pair<QString, QList<Boundary>>> &scales() {
    // Built once and returned by reference, so loops can bind to its entries without copying. The
    // order inside a scale carries meaning: first() is taken as the best band, last() as the
    // worst, and i + 1 as the next one down.
    static const QList<std::pair<QString, QList<Boundary>>> all = {
        {u"kenyan_cbc"_s,
         {{90, "EE1", 8, true},
          {80, "EE2", 7, true},
          {70, "ME1", 6, true},
          {60, "ME2", 5, true},
          {50, "AE1", 4, true},
          {40, "AE2", 3, true},
          {30, "BE1", 2, false},
          {0, "BE2", 1, false}}},
        {u"kenyan_844"_s,
         {{80, "A", 12, true},
          {75, "A-", 11, true},
          {70, "B+", 10, true},
          {65, "B", 9, true},
          {60, "B-", 8, true},
          {55, "C+", 7, true},
          {50, "C", 6, true},
          {45, "C-", 5, true},
          {40, "D+", 4, true},
          {35, "D", 3, false},
          {30, "D-", 2, false},
          {0, "E", 1, false}}},
        {u"british_cambridge"_s,
         {{90, "9 (A*)", 9, true},
          {80, "8 (A*)", 8, true},
          {70, "7 (A)", 7, true},
          {60, "6 (B)", 6, true},
          {50, "5 (C+)", 5, true},
          {40, "4 (C)", 4, true},
          {30, "3 (D)", 3, false},
          {20, "2 (E)", 2, false},
          {0, "U", 0, false}}},
        {u"ib_international"_s,
         {{88, "7", 7, true},
          {76, "6", 6, true},
          {64, "5", 5, true},
          {50, "4", 4, true},
          {38, "3", 3, false},
          {26, "2", 2, false},
          {0, "1", 1, false}}},
        {u"american_k12"_s,
         {{97, "A+", 4.0, true},
          {93, "A", 4.0, true},
          {90, "A-", 3.7, true},
          {87, "B+", 3.3, true},
          {83, "B", 3.0, true},
          {80, "B-", 2.7, true},
          {77, "C+", 2.3, true},
          {73, "C", 2.0, true},
          {70, "C-", 1.7, true},
          {65, "D+", 1.3, false},
          {60, "D", 1.0, false},
          {0, "F", 0.0, false}}},
        {u"indian_cbse"_s,
         {{91, "A1", 10, true},
          {81, "A2", 9, true},
          {71, "B1", 8, true},
          {61, "B2", 7, true},
          {51, "C1", 6, true},
          {41, "C2", 5, true},
          {33, "D", 4, true},
          {21, "E1", 2, false},
          {0, "E2", 1, false}}},
        {u"french_bac"_s,
         {{80, "16-20", 18, true},
          {70, "14-15", 15, true},
          {60, "12-13", 13, true},
          {50, "10-11", 11, true},
          {40, "8-9", 9, false},
          {0, "<8", 5, false}}},
        {u"waec_west_africa"_s,
         {{75, "A1", 9, true},
          {70, "B2", 8, true},
          {65, "B3", 7, true},
          {60, "C4", 6, true},
          {55, "C5", 5, true},
          {50, "C6", 4, true},
          {45, "D7", 3, true},
          {40, "E8", 2, true},
          {0, "F9", 1, false}}},
        {u"generic"_s,
         {{80, "A", 4, true},
          {65, "B", 3, true},
          {50, "C", 2, true},
          {40, "D", 1, true},
          {0, "F", 0, false}}},
    };
    return all;
}

} // namespace

class GradingTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void everyBoundary_data();
    void everyBoundary();
    void outOfRangeAndNotANumber_data();
    void outOfRangeAndNotANumber();
    void meansThatReachABound_data();
    void meansThatReachABound();
    void keysResolveThroughTheNormaliser_data();
    void keysResolveThroughTheNormaliser();
    void textsOfSelectedBands();

private:
    // Made in initTestCase and deleted in cleanupTestCase, so the test functions share one
    // database.
    ScratchDatabase *m_database = nullptr;
};

void GradingTest::initTestCase() {
    setApplicationIdentity();
    m_database = new ScratchDatabase;
    // A failure here makes Qt Test skip the test functions, so none of them runs without a working
    // database.
    QVERIFY(m_database->ok());
}

void GradingTest::cleanupTestCase() {
    delete m_database;
}

// A scale of n bands gives 2n rows: n on the bounds, n - 1 just below them and one at 100. The
// eight bands of kenyan_cbc therefore make 16 rows.
void GradingTest::everyBoundary_data() {
    QTest::addColumn<QString>("curriculum");
    QTest::addColumn<double>("score");
    QTest::addColumn<QString>("code");
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("passed");

    for (const auto &[id, bands] : scales()) {
        for (int i = 0; i < bands.size(); ++i) {
            const Boundary &band = bands.at(i);
            const QString code = QString::fromUtf8(band.code);
            // Bounds are inclusive: the bound itself is in the band, a hair below is not.
            QTest::addRow("%s %s at %g", qPrintable(id), band.code, band.bound)
                << id << band.bound << code << band.points << band.passed;
            // The last band has no lower neighbour, and scores under its bound of 0 belong to
            // outOfRangeAndNotANumber. For the others the step is 0.001: 89.999 in kenyan_cbc must
            // give EE2, so whatever allowance grading makes for binary rounding has to stay
            // smaller than that.
            if (i + 1 < bands.size()) {
                const Boundary &next = bands.at(i + 1);
                QTest::addRow("%s %s below %g", qPrintable(id), next.code, band.bound)
                    << id << band.bound - 0.001 << QString::fromUtf8(next.code) << next.points << next.passed;
            }
        }
        // The pass flag can be a plain true because the top band of each listed scale passes.
        QTest::addRow("%s at 100", qPrintable(id))
            << id << 100.0 << QString::fromUtf8(bands.first().code) << bands.first().points << true;
    }
}

void GradingTest::everyBoundary() {
    QFETCH(QString, curriculum);
    QFETCH(double, score);
    QFETCH(QString, code);
    QFETCH(double, points);
    QFETCH(bool, passed);

    const GradeResult grade = CurriculumRegistry::instance()->gradeForScore(curriculum, score);
    QCOMPARE(grade.code, code);
    // QCOMPARE on doubles allows a tiny relative difference, which suits values such as 3.7, while
    // an expected 0.0 matches nothing but zero.
    QCOMPARE(grade.points, points);
    QCOMPARE(grade.passed, passed);
    QVERIFY(!grade.label.isEmpty() && !grade.descriptor.isEmpty());
    // A colour is "#" and six hex digits, as in "#d97706", so seven characters catch an empty or
    // shortened one.
    QCOMPARE(grade.colour.size(), 7);
}

// Expects clamping at both ends: whatever lies below 0 gets the worst band and whatever lies above
// 100 the best.
void GradingTest::outOfRangeAndNotANumber_data() {
    QTest::addColumn<QString>("curriculum");
    QTest::addColumn<double>("score");
    QTest::addColumn<QString>("code");

    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    for (const auto &[id, bands] : scales()) {
        const QString best = QString::fromUtf8(bands.first().code);
        const QString worst = QString::fromUtf8(bands.last().code);
        QTest::addRow("%s -5", qPrintable(id)) << id << -5.0 << worst;
        QTest::addRow("%s 150", qPrintable(id)) << id << 150.0 << best;
        // Comparisons with NaN are false, so no bound can place it. The worst band is expected,
        // which is a fail in each scale, so a broken mean cannot come out as a pass.
        QTest::addRow("%s NaN", qPrintable(id)) << id << nan << worst;
        QTest::addRow("%s -inf", qPrintable(id)) << id << -inf << worst;
        QTest::addRow("%s +inf", qPrintable(id)) << id << inf << best;
    }
}

void GradingTest::outOfRangeAndNotANumber() {
    QFETCH(QString, curriculum);
    QFETCH(double, score);
    QFETCH(QString, code);
    QCOMPARE(CurriculumRegistry::instance()->gradeForScore(curriculum, score).code, code);
}

void GradingTest::meansThatReachABound_data() {
    QTest::addColumn<QString>("curriculum");
    QTest::addColumn<QList<double>>("marks");
    QTest::addColumn<QString>("code");
    QTest::addColumn<bool>("passed");

    // Each mean is the bound exactly in decimals, a hair below it in binary.
    QTest::newRow("CBC 80") << u"kenyan_cbc"_s << QList<double>{83.6, 79.8, 76.6} << u"EE2"_s << true;
    // 18.9 + 91.3 + 9.8 is 120, and a third of that is 40, the lowest passing bound. Losing the
    // last binary digit would turn AE2 into BE1 and a pass into a fail.
    QTest::newRow("CBC pass mark 40")
        << u"kenyan_cbc"_s << QList<double>{18.9, 91.3, 9.8} << u"AE2"_s << true;
    QTest::newRow("8-4-4 80") << u"kenyan_844"_s << QList<double>{54.3, 90.1, 95.6} << u"A"_s << true;
    // Nine marks adding up to 450 give 50. More additions mean more rounding steps, so this row
    // tests a longer sum than the three-mark ones.
    QTest::newRow("8-4-4 50, nine subjects")
        << u"kenyan_844"_s << QList<double>{62.6, 56.8, 21.1, 56.7, 95.1, 11.9, 7.1, 52.5, 86.2} << u"C"_s
        << true;
    // The bound at 30 separates two failing bands, so the code has to move up to BE1 while the
    // pass flag stays false.
    QTest::newRow("CBC 30, still a fail")
        << u"kenyan_cbc"_s << QList<double>{5.6, 71.8, 12.6} << u"BE1"_s << false;
}

void GradingTest::meansThatReachABound() {
    QFETCH(QString, curriculum);
    QFETCH(QList<double>, marks);
    QFETCH(QString, code);
    QFETCH(bool, passed);

    // Added up in order and divided, as the broadsheet and the report card work out a mean.
    double sum = 0.0;
    for (double mark : marks)
        sum += mark;
    // Left unrounded on purpose: rounding here would hide the error the rows were chosen for. The
    // order of the marks matters too, since another order can round differently.
    const double mean = sum / double(marks.size());
    const GradeResult grade = CurriculumRegistry::instance()->gradeForScore(curriculum, mean);
    QCOMPARE(grade.code, code);
    QCOMPARE(grade.passed, passed);
    // The CBC rubric has a grading function of its own, which must place the same mean in the same
    // band as the registry.
    if (curriculum == u"kenyan_cbc"_s) QCOMPARE(cbcRubricForScore(mean).code, code);
}

// The first id of a selection is the primary curriculum, the one used when a key names none. Rows
// mostly pick scores whose code differs between scales, so a wrong resolution shows in the result.
void GradingTest::keysResolveThroughTheNormaliser_data() {
    QTest::addColumn<QStringList>("selection");
    QTest::addColumn<QString>("key");
    QTest::addColumn<double>("score");
    QTest::addColumn<QString>("code");
    QTest::addColumn<double>("points");

    const QStringList cbc{u"kenyan_cbc"_s};
    const QStringList k844First{u"kenyan_844"_s, u"kenyan_cbc"_s};
    // 72 is "B+" in kenyan_844 but would be ME1 in kenyan_cbc, which shows that the first id
    // decides and not the second.
    QTest::newRow("empty key, primary 8-4-4") << k844First << QString() << 72.0 << u"B+"_s << 10.0;
    QTest::newRow("blank key normalises to primary") << k844First << u"   "_s << 72.0 << u"B+"_s << 10.0;
    // The key reaches british_cambridge although the selection holds just kenyan_cbc, so grading
    // is not limited to selected curricula. With 15 the score is under the bound of 20 and gets
    // "U".
    QTest::newRow("IGCSE 15") << cbc << u"IGCSE"_s << 15.0 << u"U"_s << 0.0;
    QTest::newRow("IGCSE 20") << cbc << u"IGCSE"_s << 20.0 << u"2 (E)"_s << 2.0;
    QTest::newRow("France 65") << cbc << u"France"_s << 65.0 << u"12-13"_s << 13.0;
    // "France" leads to french_bac, but "French" matches nothing and falls back to the primary,
    // where 65 is a "B" with 9 points.
    QTest::newRow("French is no keyword") << k844First << u"French"_s << 65.0 << u"B"_s << 9.0;
    QTest::newRow("home-school, primary") << cbc << u"Home-school programme"_s << 72.0 << u"ME1"_s << 6.0;
    QTest::newRow("short name us-k12") << cbc << u"us-k12"_s << 79.9 << u"C+"_s << 2.3;
    // Just under the bound of 33, so "E1" applies. Points drop from 4 to 2 there, with no band
    // worth 3.
    QTest::newRow("indian 32.9, no 3 points") << cbc << u"CBSE"_s << 32.9 << u"E1"_s << 2.0;
}

void GradingTest::keysResolveThroughTheNormaliser() {
    QFETCH(QStringList, selection);
    QFETCH(QString, key);
    QFETCH(double, score);
    QFETCH(QString, code);
    QFETCH(double, points);

    // Set again for each row, because the registry keeps the selection of the row before.
    CurriculumRegistry::instance()->setSelectedCurricula(selection);
    const GradeResult grade = CurriculumRegistry::instance()->gradeForScore(key, score);
    QCOMPARE(grade.code, code);
    QCOMPARE(grade.points, points);
}

// Full catalogue ids are passed here, so the selection left behind by the previous test does not
// matter.
void GradingTest::textsOfSelectedBands() {
    const CurriculumRegistry *registry = CurriculumRegistry::instance();

    const GradeResult ae1 = registry->gradeForScore(u"kenyan_cbc"_s, 55);
    QCOMPARE(ae1.label, u"Approaching Expectations"_s);
    QCOMPARE(ae1.descriptor, u"Satisfactory progress; needs practice"_s);
    QCOMPARE(ae1.colour, u"#d97706"_s);

    // The American "D" has its own orange, outside the catalogue's palette.
    QCOMPARE(registry->gradeForScore(u"american_k12"_s, 62).colour, u"#f97316"_s);
    QCOMPARE(registry->gradeForScore(u"american_k12"_s, 62).label, u"Deficient"_s);

    // The escapes spell accented letters, so the expected text does not depend on the encoding of
    // the source. 10 lies in the "<8" band and 85, further down, in "16-20".
    const GradeResult echec = registry->gradeForScore(u"french_bac"_s, 10);
    QCOMPARE(echec.label, u"Non Admis / \u00c9chec"_s);
    QCOMPARE(echec.descriptor, u"Niveau insuffisant n\u00e9cessitant un accompagnement intensif"_s);
    QCOMPARE(registry->gradeForScore(u"french_bac"_s, 85).label, u"Mention Tr\u00e8s Bien"_s);

    const GradeResult e = registry->gradeForScore(u"kenyan_844"_s, 5);
    QCOMPARE(e.descriptor, u"Syllabus outcomes not achieved; intensive intervention required"_s);
    QCOMPARE(e.colour, u"#991b1b"_s);
    QCOMPARE(registry->gradeForScore(u"indian_cbse"_s, 95).descriptor,
             u"Top 1/8th of passed cohort candidates"_s);

    // A grade that nobody has filled in must read as no code, no points and not passed. Without
    // initial values in the type, points and passed would be indeterminate here.
    const GradeResult defaultGrade;
    QVERIFY(defaultGrade.code.isEmpty());
    QCOMPARE(defaultGrade.points, 0.0);
    QCOMPARE(defaultGrade.passed, false);
}

QTEST_GUILESS_MAIN(GradingTest)
#include "tst_grading.moc"
