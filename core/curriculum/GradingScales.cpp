/*
 * Turns a percentage score into a grade with its label, descriptor, points, colour and pass mark,
 * using one fixed table for each curriculum. gradeForScore resolves the curriculum text to an id
 * and picks the table, and gradeFrom finds the row for the score and copies it into a GradeResult.
 * The tables are constants and nothing is stored, so a result depends on the score, the key and,
 * where the key does not settle the curriculum, the school's current selection.
 */
#include "core/curriculum/CurriculumRegistry.h"

#include "core/curriculum/ScoreBands.h"

using namespace Qt::StringLiterals;

namespace quellora {

namespace {

// One band of a table, reaching from minScore up to the bound of the row before it. Rows therefore
// have to run from the highest bound to the lowest, and the last one takes whatever is left. The
// texts are pointers to literals, which lets the tables be constexpr; gradeFrom makes the strings.
// Points are a double because the American table uses values such as 3.7, and their scale differs
// by table (up to 12 for kenyan_844, up to 4 for american_k12), so points of different curricula
// cannot be compared directly.
struct GradeRow {
    double minScore;
    const char16_t *code;
    const char16_t *label;
    const char16_t *descriptor;
    double points;
    const char16_t *colour;
    bool passed;
};

// Grading holds its own thresholds; the catalogue's bands are only the printed key and
// merge or word some grades differently. The last row's bound is never compared.

constexpr GradeRow kCbc[] = {
    {90, u"EE1", u"Exceeding Expectations", u"Outstanding mastery of strand competencies", 8, u"#059669",
     true},
    {80, u"EE2", u"Exceeding Expectations", u"Excellent application of learning outcomes", 7, u"#10b981",
     true},
    {70, u"ME1", u"Meeting Expectations", u"Very good competency achievement", 6, u"#0284c7", true},
    {60, u"ME2", u"Meeting Expectations", u"Good consistent understanding", 5, u"#0ea5e9", true},
    {50, u"AE1", u"Approaching Expectations", u"Satisfactory progress; needs practice", 4, u"#d97706", true},
    {40, u"AE2", u"Approaching Expectations", u"Fair progress; requires remedial help", 3, u"#f59e0b", true},
    {30, u"BE1", u"Below Expectations", u"Needs structured teacher intervention", 2, u"#dc2626", false},
    {0, u"BE2", u"Below Expectations", u"Requires intensive foundational support", 1, u"#991b1b", false},
};

// Bands are five marks wide from 30 up to 80, with points falling by one a row from 12 to 1. A
// score of 72 lies between 70 and 75 and gives B+ with 10 points. D+ is the lowest passing row, so
// 37 gives D and does not pass.
constexpr GradeRow kKenyan844[] = {
    {80, u"A", u"Distinction", u"Superior mastery of KCSE syllabus", 12, u"#059669", true},
    {75, u"A-", u"Distinction", u"Excellent mastery of core syllabus outcomes", 11, u"#059669", true},
    {70, u"B+", u"Credit Plus", u"Very strong analytical performance", 10, u"#10b981", true},
    {65, u"B", u"Credit", u"Strong command of subject principles", 9, u"#0284c7", true},
    {60, u"B-", u"Credit", u"Above average academic attainment", 8, u"#0ea5e9", true},
    {55, u"C+", u"Credit", u"Good university-entry qualifying grade", 7, u"#38bdf8", true},
    {50, u"C", u"Pass", u"Competent attainment of key objectives", 6, u"#d97706", true},
    {45, u"C-", u"Pass", u"Fair foundational grasp; needs consolidation", 5, u"#f59e0b", true},
    {40, u"D+", u"Weak Pass", u"Borderline pass requiring guided revision", 4, u"#fbbf24", true},
    {35, u"D", u"Below Avg", u"Below average attainment; remedial coaching advised", 3, u"#ea580c", false},
    {30, u"D-", u"Poor", u"Minimal conceptual understanding", 2, u"#dc2626", false},
    {0, u"E", u"Fail", u"Syllabus outcomes not achieved; intensive intervention required", 1, u"#991b1b",
     false},
};

// Points repeat the figure at the start of the code, and U gives 0. A score of 45 is a "4 (C)",
// the lowest passing row, while 35 is a "3 (D)" and fails.
constexpr GradeRow kCambridge[] = {
    {90, u"9 (A*)", u"Distinction", u"Exceptional academic performance exceeding standard", 9, u"#059669",
     true},
    {80, u"8 (A*)", u"Distinction", u"Outstanding mastery of syllabus topics", 8, u"#10b981", true},
    {70, u"7 (A)", u"Excellent", u"Very high conceptual understanding and critical insight", 7, u"#0284c7",
     true},
    {60, u"6 (B)", u"Strong Pass", u"Good solid grasp of subject content", 6, u"#0ea5e9", true},
    {50, u"5 (C+)", u"Standard Pass", u"Consistent competence across core topics", 5, u"#d97706", true},
    {40, u"4 (C)", u"Pass", u"Minimum recognized passing grade for IGCSE", 4, u"#f59e0b", true},
    {30, u"3 (D)", u"Narrow Fail", u"Requires targeted intervention and revision", 3, u"#ea580c", false},
    {20, u"2 (E)", u"Fail", u"Significant learning deficits across syllabus", 2, u"#dc2626", false},
    {0, u"U", u"Ungraded", u"Work fails to meet minimum measurable criteria", 0, u"#991b1b", false},
};

// The bounds are unevenly spaced, so a row cannot be worked out from the score by division.
// Passing starts at 50, higher than in the Cambridge table: 45 gives "3" and fails here, but
// passes there.
constexpr GradeRow kIb[] = {
    {88, u"7", u"Excellent", u"Consistent and thorough understanding of the required knowledge", 7,
     u"#059669", true},
    {76, u"6", u"Very Good", u"Substantial knowledge and critical analysis demonstrated", 6, u"#10b981",
     true},
    {64, u"5", u"Good", u"Sound understanding of the important concepts", 5, u"#0284c7", true},
    {50, u"4", u"Satisfactory", u"A general understanding of the required concepts", 4, u"#0ea5e9", true},
    {38, u"3", u"Mediocre", u"Limited achievement against objectives", 3, u"#d97706", false},
    {26, u"2", u"Poor", u"Very limited competence demonstrated", 2, u"#dc2626", false},
    {0, u"1", u"Very Poor", u"Minimal achievement; urgent remediation required", 1, u"#991b1b", false},
};

// "D" keeps its own orange, which is not one of the catalogue's band colours.
constexpr GradeRow kAmerican[] = {
    {97, u"A+", u"Exemplary", u"Mastery of standard competencies", 4.0, u"#059669", true},
    {93, u"A", u"Excellent", u"Outstanding academic achievement", 4.0, u"#059669", true},
    {90, u"A-", u"Superior", u"Superior achievement above grade level", 3.7, u"#10b981", true},
    {87, u"B+", u"Very Good", u"Above average academic competence", 3.3, u"#0284c7", true},
    {83, u"B", u"Good", u"Solid performance meeting high standards", 3.0, u"#0ea5e9", true},
    {80, u"B-", u"Proficient", u"Competent and steady subject mastery", 2.7, u"#38bdf8", true},
    {77, u"C+", u"Satisfactory", u"Adequate knowledge of course standards", 2.3, u"#d97706", true},
    {73, u"C", u"Average", u"Satisfactory completion of course objectives", 2.0, u"#f59e0b", true},
    {70, u"C-", u"Passing", u"Meets minimum threshold for course credit", 1.7, u"#fbbf24", true},
    {65, u"D+", u"Poor", u"Marginal performance; needs support", 1.3, u"#ea580c", false},
    {60, u"D", u"Deficient", u"Passing without credit recommendation", 1.0, u"#f97316", false},
    {0, u"F", u"Failing", u"Fails to meet course credit requirements", 0.0, u"#dc2626", false},
};

// Points do not simply follow the row: they drop from 4 for D to 2 for E1, with no row giving 3.
// The bounds sit one above the round tens down to 41, so a score of 80 is still B1 and 81 opens
// A2. D passes here from 33, although a row coded D fails in the kenyan_844 and american_k12
// tables; the flag has to be read from the row, not judged by the code.
constexpr GradeRow kIndian[] = {
    {91, u"A1", u"Top Outstanding", u"Top 1/8th of passed cohort candidates", 10, u"#059669", true},
    {81, u"A2", u"Excellent", u"Next 1/8th of passed candidates", 9, u"#10b981", true},
    {71, u"B1", u"Very Good", u"Next 1/8th of passed candidates", 8, u"#0284c7", true},
    {61, u"B2", u"Good", u"Next 1/8th of passed candidates", 7, u"#0ea5e9", true},
    {51, u"C1", u"Above Average", u"Next 1/8th of passed candidates", 6, u"#d97706", true},
    {41, u"C2", u"Average", u"Next 1/8th of passed candidates", 5, u"#f59e0b", true},
    {33, u"D", u"Passing", u"Minimum qualifying passing grade", 4, u"#ea580c", true},
    {21, u"E1", u"Needs Remedial", u"Essential repeat / supplementary required", 2, u"#dc2626", false},
    {0, u"E2", u"Fail", u"Unsuccessful in course requirements", 1, u"#991b1b", false},
};

// Codes are marks out of twenty; the score itself stays a percentage.
constexpr GradeRow kFrench[] = {
    {80, u"16-20", u"Mention Très Bien", u"Excellente maîtrise des compétences disciplinaires", 18,
     u"#059669", true},
    {70, u"14-15", u"Mention Bien", u"Très bon travail, acquisition solide des savoirs", 15, u"#10b981",
     true},
    {60, u"12-13", u"Mention Assez Bien", u"Bon ensemble, résultats réguliers et satisfaisants", 13,
     u"#0284c7", true},
    {50, u"10-11", u"Passable / Admis", u"Niveau moyen requis pour la validation du cycle", 11, u"#d97706",
     true},
    {40, u"8-9", u"Insuffisant", u"Rattrapage nécessaire; résultats fragiles", 9, u"#ea580c", false},
    {0, u"<8", u"Non Admis / Échec", u"Niveau insuffisant nécessitant un accompagnement intensif", 5,
     u"#dc2626", false},
};

// Points run against the digit in the code and add up to ten with it: A1 gives 9, C4 gives 6, F9
// gives 1. Only the last row fails, so 42 gives E8 with 2 points and still passes.
constexpr GradeRow kWaec[] = {
    {75, u"A1", u"Excellent", u"Outstanding academic excellence and mastery", 9, u"#059669", true},
    {70, u"B2", u"Very Good", u"Very high standard of candidate work", 8, u"#10b981", true},
    {65, u"B3", u"Good", u"Solid and commendable understanding", 7, u"#0284c7", true},
    {60, u"C4", u"Credit", u"Credit grade meeting university entrance standard", 6, u"#0ea5e9", true},
    {55, u"C5", u"Credit", u"Satisfactory credit pass", 5, u"#38bdf8", true},
    {50, u"C6", u"Credit", u"Standard credit threshold", 4, u"#d97706", true},
    {45, u"D7", u"Pass", u"Pass without credit classification", 3, u"#f59e0b", true},
    {40, u"E8", u"Pass", u"Weak pass; not suitable for prerequisite progression", 2, u"#ea580c", true},
    {0, u"F9", u"Fail", u"Candidate failed to achieve passing standard", 1, u"#dc2626", false},
};

// The coarsest table, with five rows and points from 4 down to 0. A score of 72 gives B with 3
// points, and D is the lowest passing row.
constexpr GradeRow kGeneric[] = {
    {80, u"A", u"Distinction", u"Exceptional subject achievement", 4, u"#059669", true},
    {65, u"B", u"Merit", u"Very good command of subject content", 3, u"#0284c7", true},
    {50, u"C", u"Credit", u"Satisfactory attainment of course standards", 2, u"#d97706", true},
    {40, u"D", u"Pass", u"Minimum threshold achieved", 1, u"#ea580c", true},
    {0, u"F", u"Fail", u"Course objectives not attained", 0, u"#dc2626", false},
};

// Taking the array by reference lets the compiler deduce N, so tables of different lengths are
// passed whole and no row count has to be kept in step by hand.
template <std::size_t N> GradeResult gradeFrom(const GradeRow (&rows)[N], double score) {
    const GradeRow &row = detail::bandForScore(rows, score);
    // The values are matched to GradeResult by position. Code, label, descriptor and colour are
    // all strings, so swapping two of them would still compile and show the wrong text. The row's
    // bound is not passed on.
    return {QString::fromUtf16(row.code),       QString::fromUtf16(row.label),
            QString::fromUtf16(row.descriptor), row.points,
            QString::fromUtf16(row.colour),     row.passed};
}

} // namespace

// The same score is worth different grades by curriculum: with an empty key, 72 gives B+ and 10
// points where kenyan_844 is primary, but ME1 and 6 points where kenyan_cbc is.
GradeResult CurriculumRegistry::gradeForScore(const QString &curriculumKey, double score) const {
    // A key of blanks is still a key: it normalises (to the primary curriculum in practice).
    const QString id = curriculumKey.isEmpty() ? primaryCurriculumId() : normalizeCurriculumId(curriculumKey);

    // The ids are compared exactly, case included, which works because the key has been normalised
    // first. An id spelled differently here than in the keyword rules or the catalogue would miss
    // its table and drop to the last line.
    if (id == u"kenyan_844"_s) return gradeFrom(kKenyan844, score);
    if (id == u"french_bac"_s) return gradeFrom(kFrench, score);
    if (id == u"british_cambridge"_s) return gradeFrom(kCambridge, score);
    if (id == u"ib_international"_s) return gradeFrom(kIb, score);
    if (id == u"waec_west_africa"_s) return gradeFrom(kWaec, score);
    if (id == u"american_k12"_s) return gradeFrom(kAmerican, score);
    if (id == u"indian_cbse"_s) return gradeFrom(kIndian, score);
    if (id == u"generic"_s) return gradeFrom(kGeneric, score);
    // Serves kenyan_cbc and also any id without a branch above, so a curriculum added to the
    // catalogue is graded on this scale until it gets a table and a branch of its own.
    return gradeFrom(kCbc, score);
}

} // namespace quellora
