/*
 * Builds the British and Cambridge entry as one value: school vocabulary, year groups from
 * Reception to Year 13, subjects, and a nine-row grading table. It reads nothing and keeps nothing
 * between calls, so every text and number a maintainer may change stands in the return statement.
 */
#include "core/curriculum/catalogue/Catalogue.h"

using namespace Qt::StringLiterals;

namespace quellora::catalogue {

// Returned by value, so each caller gets an independent definition. Reception stands at index 0 of
// the grade levels, which puts Year n at index n; a level inserted before it would shift every
// year by one.
CurriculumDefinition britishCambridge() {
    // Band rows are filled by position, as label, percentage range, remark, points and colour.
    // Four of the five are strings, so two swapped texts still compile and only show up as wrong
    // wording. The points fall by one from 9.0 to 2.0 and then drop to 0.0 for "U", so they cannot
    // be worked out from the row number: 25% lies in "2 (E)" with 2.0 points, 19% in "U" with 0.0.
    // The remark "Distinction" stands on two rows, so only the label tells them apart.
    return {
        .id = u"british_cambridge"_s,
        .name = u"British National Curriculum & Cambridge International (IGCSE & A-Levels)"_s,
        .region = u"United Kingdom & Global International"_s,
        .flag = u"\U0001F1EC\U0001F1E7"_s,
        .gradingScaleName = u"Cambridge 9-1 & A*-G Scale"_s,
        .admissionNoLabel = u"Candidate No / Student ID"_s,
        .streamLabel = u"Set / Form / House"_s,
        .termLabel = u"Term"_s,
        .currencyCode = u"GBP"_s,
        .languageCode = u"en"_s,
        .gradeLevels = {u"Reception (EYFS)"_s, u"Year 1 (Key Stage 1)"_s, u"Year 2 (Key Stage 1)"_s,
                        u"Year 3 (Key Stage 2)"_s, u"Year 4 (Key Stage 2)"_s, u"Year 5 (Key Stage 2)"_s,
                        u"Year 6 (Key Stage 2)"_s, u"Year 7 (Key Stage 3)"_s, u"Year 8 (Key Stage 3)"_s,
                        u"Year 9 (Key Stage 3)"_s, u"Year 10 (IGCSE)"_s, u"Year 11 (IGCSE)"_s,
                        u"Year 12 (AS-Level)"_s, u"Year 13 (A-Level)"_s},
        .learningAreas = {u"Cambridge Mathematics"_s, u"English as a First Language"_s,
                          u"English Literature"_s, u"Combined Science (Physics, Chemistry, Biology)"_s,
                          u"History & Global Perspectives"_s, u"Geography"_s,
                          u"Information & Communication Technology (ICT)"_s,
                          u"Business Studies & Economics"_s, u"Art & Design"_s},
        // Houses named after scientists and playwrights, as British schools often name theirs.
        .streamNames = {u"Newton"_s, u"Darwin"_s, u"Faraday"_s, u"Shakespeare"_s, u"Marlowe"_s},
        .description = u"Globally recognized UK qualification framework preparing learners for IGCSE, AS and "
                       u"A-Level examinations."_s,
        .shortName = u"IGCSE"_s,
        .maxPoints = 9.0,
        .rubricBands =
            {
                {u"9 (A*)"_s, u"90-100%"_s, u"Distinction"_s, 9.0, u"#059669"_s},
                {u"8 (A*)"_s, u"80-89%"_s, u"Distinction"_s, 8.0, u"#10b981"_s},
                {u"7 (A)"_s, u"70-79%"_s, u"Excellent"_s, 7.0, u"#0284c7"_s},
                {u"6 (B)"_s, u"60-69%"_s, u"Strong Pass"_s, 6.0, u"#0ea5e9"_s},
                {u"5 (C+)"_s, u"50-59%"_s, u"Standard Pass"_s, 5.0, u"#d97706"_s},
                {u"4 (C)"_s, u"40-49%"_s, u"Pass"_s, 4.0, u"#f59e0b"_s},
                {u"3 (D)"_s, u"30-39%"_s, u"Narrow Fail"_s, 3.0, u"#ea580c"_s},
                {u"2 (E)"_s, u"20-29%"_s, u"Fail"_s, 2.0, u"#dc2626"_s},
                {u"U"_s, u"0-19%"_s, u"Ungraded"_s, 0.0, u"#991b1b"_s},
            },
        .coreCompetencies = {u"Cambridge Learner Attribute: Confident"_s,
                             u"Cambridge Learner Attribute: Responsible"_s,
                             u"Cambridge Learner Attribute: Reflective"_s,
                             u"Cambridge Learner Attribute: Innovative"_s,
                             u"Cambridge Learner Attribute: Engaged"_s},
    };
}

} // namespace quellora::catalogue
