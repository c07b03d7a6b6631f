/*
 * Supplies fixed CBC data and turns a score or a free-text curriculum name into the matching part
 * of it. A score is looked up in one constant table, and the chosen row is copied into a
 * CbcRubricLevel. The two functions taking curriculum text search it for marker words, 8-4-4
 * before Cambridge, and fall back on the CBC lists when neither is found. The code keeps no
 * changing state, so calls may come in any order.
 */
#include "core/curriculum/CbcRubric.h"

#include "core/curriculum/KeywordMatch.h"
#include "core/curriculum/ScoreBands.h"

using namespace Qt::StringLiterals;

namespace quellora {

namespace {

// The text fields point at string literals, which lets the whole table be a compile-time constant;
// cbcRubricForScore makes the QStrings.
struct RubricRow {
    double minScore;
    const char16_t *code;
    const char16_t *label;
    const char16_t *descriptor;
    int points;
    const char16_t *colour;
};

// Rows run from the highest minScore down to 0 and hold no upper limit: a band ends where the row
// above begins. So 79.5 lies between 70 and 80 and belongs to ME1, with 6 points. Keep the order
// when changing a threshold.
constexpr RubricRow kCbcRubric[] = {
    {90, u"EE1", u"Exceeding Expectations", u"Outstanding mastery of strand competencies", 8, u"#059669"},
    {80, u"EE2", u"Exceeding Expectations", u"Excellent application of learning outcomes", 7, u"#10b981"},
    {70, u"ME1", u"Meeting Expectations", u"Very good competency achievement", 6, u"#0284c7"},
    {60, u"ME2", u"Meeting Expectations", u"Good consistent understanding", 5, u"#0ea5e9"},
    {50, u"AE1", u"Approaching Expectations", u"Satisfactory progress; needs targeted practice", 4,
     u"#d97706"},
    {40, u"AE2", u"Approaching Expectations", u"Fair progress; requires remedial guidance", 3, u"#f59e0b"},
    {30, u"BE1", u"Below Expectations", u"Needs structured teacher intervention", 2, u"#dc2626"},
    {0, u"BE2", u"Below Expectations", u"Requires intensive foundational support", 1, u"#991b1b"},
};

// The hyphens are required: "Kenyan 8-4-4 System" matches, "844" does not.
bool mentions844(const QString &text) {
    return text.contains(u"8-4-4"_s, Qt::CaseInsensitive);
}

bool mentionsCambridge(const QString &text) {
    return detail::containsAny(text, {u"Cambridge"_s, u"IGCSE"_s});
}

} // namespace

// fromUtf16 is given no length, so it reads up to the terminating zero of each literal; a null
// pointer in a row would yield an empty string.
CbcRubricLevel cbcRubricForScore(double score) {
    const RubricRow &row = detail::bandForScore(kCbcRubric, score);
    return {QString::fromUtf16(row.code), QString::fromUtf16(row.label), QString::fromUtf16(row.descriptor),
            row.points, QString::fromUtf16(row.colour)};
}

// The numbers are part of the text, so moving an entry means renumbering it.
QStringList cbcCoreCompetencies() {
    return {u"1. Communication & Collaboration"_s,
            u"2. Self-Efficacy"_s,
            u"3. Critical Thinking & Problem Solving"_s,
            u"4. Creativity & Imagination"_s,
            u"5. Citizenship"_s,
            u"6. Digital Literacy"_s,
            u"7. Learning to Learn"_s};
}

// Lowest level first. The suffix belongs to the name: "Grade 7" does not equal "Grade 7 (JSS)".
QStringList cbcGradeLevels() {
    return {u"PP1"_s,
            u"PP2"_s,
            u"Grade 1"_s,
            u"Grade 2"_s,
            u"Grade 3"_s,
            u"Grade 4"_s,
            u"Grade 5"_s,
            u"Grade 6"_s,
            u"Grade 7 (JSS)"_s,
            u"Grade 8 (JSS)"_s,
            u"Grade 9 (JSS)"_s,
            u"Grade 10 (SSS)"_s,
            u"Grade 11 (SSS)"_s,
            u"Grade 12 (SSS)"_s};
}

QStringList cbcLearningAreas() {
    return {u"Mathematics"_s,
            u"English Language"_s,
            u"Kiswahili Lugha"_s,
            u"Integrated Science"_s,
            u"Agriculture & Nutrition"_s,
            u"Social Studies & Citizenship"_s,
            u"Pre-Technical & Computer Studies"_s,
            u"Creative Arts & Sports"_s,
            u"Religious Education (CRE/IRE/HRE)"_s};
}

// The first entry covers the years up to Grade 9, before the pathways that follow.
QStringList seniorSchoolPathways() {
    return {u"General CBC (PP1 - Grade 9)"_s,
            u"STEM (Science, Technology, Engineering & Mathematics)"_s,
            u"STEM \u2014 Pure & Applied Sciences"_s,
            u"STEM \u2014 Technical & Engineering Studies"_s,
            u"Social Sciences & Humanities"_s,
            u"Social Sciences \u2014 Languages, Literature & Business"_s,
            u"Arts & Sports Science"_s,
            u"Arts & Sports Science \u2014 Visual, Performing Arts & Sports"_s};
}

// Each name must still lead to its own lists through the text functions below: the second holds
// "8-4-4", the third "Cambridge", and the first holds no marker and so reaches the CBC fallback.
QStringList defaultCurriculumNames() {
    return {u"Kenyan CBC (2-6-3-3-3)"_s, u"Kenyan 8-4-4 System"_s, u"British Cambridge / IGCSE"_s};
}

QStringList defaultStreamNames() {
    return {u"East"_s, u"West"_s, u"North"_s, u"South"_s, u"Blue"_s, u"Red"_s, u"Green"_s, u"Yellow"_s};
}

// A text naming both 8-4-4 and Cambridge gets the 8-4-4 levels, since that test returns first.
QStringList gradeLevelsForCurriculumText(const QString &curriculumText) {
    if (mentions844(curriculumText))
        return {u"Standard 1"_s, u"Standard 2"_s, u"Standard 3"_s, u"Standard 4"_s,
                u"Standard 5"_s, u"Standard 6"_s, u"Standard 7"_s, u"Standard 8 (KCPE)"_s,
                u"Form 1"_s,     u"Form 2"_s,     u"Form 3"_s,     u"Form 4 (KCSE)"_s};
    if (mentionsCambridge(curriculumText))
        return {u"Year 1 (Key Stage 1)"_s, u"Year 2 (Key Stage 1)"_s, u"Year 3 (Key Stage 2)"_s,
                u"Year 4 (Key Stage 2)"_s, u"Year 5 (Key Stage 2)"_s, u"Year 6 (Key Stage 2)"_s,
                u"Year 7 (Checkpoint)"_s,  u"Year 8 (Checkpoint)"_s,  u"Year 9 (Checkpoint)"_s,
                u"Year 10 (IGCSE)"_s,      u"Year 11 (IGCSE)"_s,      u"Year 12 (A-Level)"_s,
                u"Year 13 (A-Level)"_s};
    // Empty or unrecognised text ends here too, so the caller gets a filled list and no sign that
    // nothing matched.
    return cbcGradeLevels();
}

// Tests in the same order as gradeLevelsForCurriculumText, so one text gives levels and learning
// areas of the same curriculum; change both together.
QStringList learningAreasForCurriculumText(const QString &curriculumText) {
    if (mentions844(curriculumText))
        return {u"Mathematics"_s,
                u"English"_s,
                u"Kiswahili"_s,
                u"Science"_s,
                u"Social Studies"_s,
                u"Christian Religious Education (CRE)"_s,
                u"Islamic Religious Education (IRE)"_s};
    if (mentionsCambridge(curriculumText))
        return {u"Cambridge Mathematics"_s,
                u"Cambridge English as a First Language"_s,
                u"Combined Science / Physics"_s,
                u"Chemistry"_s,
                u"Biology"_s,
                u"Global Perspectives"_s,
                u"Information & Communication Technology (ICT)"_s,
                u"Business Studies"_s};
    return cbcLearningAreas();
}

} // namespace quellora
