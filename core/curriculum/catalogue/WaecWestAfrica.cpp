/*
 * Gives the West African curriculum as one ready-made value: years from Basic 1 to SSS 3,
 * subjects, school wording and the WAEC grading bands. The function only puts literals together,
 * so repeated calls yield equal definitions and none affects another. Five countries share this
 * entry, but its flag and currency are those of Nigeria alone.
 */
#include "core/curriculum/catalogue/Catalogue.h"

using namespace Qt::StringLiterals;

namespace quellora::catalogue {

// The description is written as two adjacent literals, which the compiler joins before the suffix
// on the last one makes a QString of the whole; the space that ends the first piece keeps the
// words apart.
CurriculumDefinition waecWestAfrica() {
    // Points run against the digit in the code, ten less the digit: A1 gives 9, C6 gives 4, F9
    // gives 1. D7/E8 is one band for 40-49% and takes E8's 2, so no band gives 3. Within a band
    // the values go by position, and two strings swapped there would still compile.
    return {
        .id = u"waec_west_africa"_s,
        .name = u"West African Curriculum (WAEC / WASSCE & BECE)"_s,
        .region = u"Nigeria, Ghana, Sierra Leone, Liberia, The Gambia"_s,
        .flag = u"\U0001F1F3\U0001F1EC"_s,
        .gradingScaleName = u"WAEC 9-Point Scale (A1 - F9)"_s,
        .admissionNoLabel = u"Exam Candidate Registration No"_s,
        .streamLabel = u"Arm / Stream"_s,
        .termLabel = u"Term"_s,
        .currencyCode = u"NGN"_s,
        .languageCode = u"en"_s,
        .gradeLevels = {u"Basic 1"_s, u"Basic 2"_s, u"Basic 3"_s, u"Basic 4"_s, u"Basic 5"_s, u"Basic 6"_s,
                        u"JSS 1 (BECE)"_s, u"JSS 2 (BECE)"_s, u"JSS 3 (BECE)"_s, u"SSS 1 (WASSCE)"_s,
                        u"SSS 2 (WASSCE)"_s, u"SSS 3 (WASSCE)"_s},
        .learningAreas = {u"General Mathematics"_s, u"English Language"_s, u"Basic Science & Technology"_s,
                          u"Civic Education"_s, u"Agricultural Science"_s, u"Economics"_s,
                          u"Physics & Chemistry"_s, u"Government & Literature"_s},
        .streamNames = {u"Diamond"_s, u"Gold"_s, u"Silver"_s, u"Emerald"_s},
        .description =
            u"West African Examinations Council curriculum preparing candidates for senior secondary "
            u"certificate examination."_s,
        .shortName = u"WAEC"_s,
        .maxPoints = 9.0,
        .rubricBands =
            {
                {u"A1"_s, u"75-100%"_s, u"Excellent"_s, 9.0, u"#059669"_s},
                {u"B2"_s, u"70-74%"_s, u"Very Good"_s, 8.0, u"#10b981"_s},
                {u"B3"_s, u"65-69%"_s, u"Good"_s, 7.0, u"#0284c7"_s},
                {u"C4"_s, u"60-64%"_s, u"Credit"_s, 6.0, u"#0ea5e9"_s},
                {u"C5"_s, u"55-59%"_s, u"Credit"_s, 5.0, u"#38bdf8"_s},
                {u"C6"_s, u"50-54%"_s, u"Credit"_s, 4.0, u"#d97706"_s},
                {u"D7/E8"_s, u"40-49%"_s, u"Pass"_s, 2.0, u"#ea580c"_s},
                {u"F9"_s, u"0-39%"_s, u"Fail"_s, 1.0, u"#dc2626"_s},
            },
        .coreCompetencies = {u"Continuous Assessment Mastery"_s, u"Practical & Vocational Aptitude"_s,
                             u"Punctuality & Neatness"_s, u"Civic & Moral Deportment"_s},
    };
}

} // namespace quellora::catalogue
