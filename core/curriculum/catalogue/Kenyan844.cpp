/*
 * Describes the Kenyan 8-4-4 system as constant data: eight primary years followed by four
 * secondary ones, with the subjects, labels and twelve-step grading that go with them. The single
 * function assembles the value from literals alone, so its result depends on no school, user or
 * earlier call. Position carries meaning in the year list and the band list, which run from first
 * year to last and from best grade to worst.
 */
#include "core/curriculum/catalogue/Catalogue.h"

using namespace Qt::StringLiterals;

namespace quellora::catalogue {

// The fields are named in the order the struct declares them, as C++20 demands; one moved out of
// that order does not compile. The signs are part of the grade codes: the dashboard's rubricKey
// leaves these codes as they are, so B+, B and B- are counted as three levels.
CurriculumDefinition kenyan844() {
    // Points fall by one a band from 12 to 1, matching maxPoints at the top. The bands between the
    // ends are five percent wide, while A takes 80-100 and E 0-29: 62% lies in B-, worth 8 points.
    // Form 1 follows Standard 8 in one list, so it stands at index 8, not 0.
    return {
        .id = u"kenyan_844"_s,
        .name = u"Kenyan 8-4-4 System (KCPE & KCSE)"_s,
        .region = u"Kenya"_s,
        .flag = u"\U0001F1F0\U0001F1EA"_s,
        .gradingScaleName = u"KCSE 12-Point Scale (A to E)"_s,
        .admissionNoLabel = u"Admission No / KNEC Index"_s,
        .streamLabel = u"Stream"_s,
        .termLabel = u"Term"_s,
        .currencyCode = u"KES"_s,
        .languageCode = u"en"_s,
        .gradeLevels = {u"Standard 1"_s, u"Standard 2"_s, u"Standard 3"_s, u"Standard 4"_s, u"Standard 5"_s,
                        u"Standard 6"_s, u"Standard 7"_s, u"Standard 8 (KCPE)"_s, u"Form 1"_s, u"Form 2"_s,
                        u"Form 3"_s, u"Form 4 (KCSE)"_s},
        .learningAreas = {u"Mathematics"_s, u"English"_s, u"Kiswahili"_s, u"Biology"_s, u"Chemistry"_s,
                          u"Physics"_s, u"History & Government"_s, u"Geography"_s, u"CRE / IRE"_s,
                          u"Business Studies"_s, u"Agriculture"_s, u"Computer Studies"_s},
        .streamNames = {u"East"_s, u"West"_s, u"North"_s, u"South"_s, u"Alpha"_s, u"Beta"_s},
        .description = u"Kenyan 8-4-4 primary & secondary examination system assessed on the 12-point KCSE "
                       u"grading scale."_s,
        .shortName = u"8-4-4"_s,
        .maxPoints = 12.0,
        // Twelve bands share eleven colours: the two distinction bands are both the top green.
        .rubricBands =
            {
                {u"A"_s, u"80-100%"_s, u"Distinction"_s, 12.0, u"#059669"_s},
                {u"A-"_s, u"75-79%"_s, u"Distinction"_s, 11.0, u"#059669"_s},
                {u"B+"_s, u"70-74%"_s, u"Credit Plus"_s, 10.0, u"#10b981"_s},
                {u"B"_s, u"65-69%"_s, u"Credit"_s, 9.0, u"#0284c7"_s},
                {u"B-"_s, u"60-64%"_s, u"Credit"_s, 8.0, u"#0ea5e9"_s},
                {u"C+"_s, u"55-59%"_s, u"Credit"_s, 7.0, u"#38bdf8"_s},
                {u"C"_s, u"50-54%"_s, u"Pass"_s, 6.0, u"#d97706"_s},
                {u"C-"_s, u"45-49%"_s, u"Pass"_s, 5.0, u"#f59e0b"_s},
                {u"D+"_s, u"40-44%"_s, u"Weak Pass"_s, 4.0, u"#fbbf24"_s},
                {u"D"_s, u"35-39%"_s, u"Below Avg"_s, 3.0, u"#ea580c"_s},
                {u"D-"_s, u"30-34%"_s, u"Poor"_s, 2.0, u"#dc2626"_s},
                {u"E"_s, u"0-29%"_s, u"Fail"_s, 1.0, u"#991b1b"_s},
            },
        .coreCompetencies = {u"Analytical Reasoning & Problem Solving"_s,
                             u"Laboratory & Scientific Inquiry"_s, u"Written Examination Technique"_s,
                             u"Discipline & Academic Diligence"_s,
                             u"Co-Curricular & Leadership Engagement"_s},
    };
}

} // namespace quellora::catalogue
