/*
 * Builds the entry that is tied to no country, as one value with plain grade names, six broad
 * subjects and a five-letter grading table. It takes no input and touches no shared state.
 */
#include "core/curriculum/catalogue/Catalogue.h"

using namespace Qt::StringLiterals;

namespace quellora::catalogue {

// The grade levels start at Grade 1 with nothing before it, so Grade n stands at index n - 1.
CurriculumDefinition generic() {
    // Points step down by one from 4.0 to 0.0, but the ranges differ in width, so a letter follows
    // from its range and not from an even division: 64% is "C" with 2.0 points and 65% is "B" with
    // 3.0. The same maximum of 4.0 does not make this scale equal to the American one: 85% earns
    // 4.0 here and 3.0 there.
    return {
        .id = u"generic"_s,
        .name = u"Universal / Custom Flexible System (GPA & Percentage)"_s,
        .region = u"Worldwide / International"_s,
        .flag = u"\U0001F30D"_s,
        .gradingScaleName = u"Standard Percentage & Letter Grade (A-F)"_s,
        .admissionNoLabel = u"Student ID / Reg No"_s,
        .streamLabel = u"Stream / Section"_s,
        .termLabel = u"Term / Semester"_s,
        .currencyCode = u"USD"_s,
        .languageCode = u"en"_s,
        .gradeLevels = {u"Grade 1"_s, u"Grade 2"_s, u"Grade 3"_s, u"Grade 4"_s, u"Grade 5"_s, u"Grade 6"_s,
                        u"Grade 7"_s, u"Grade 8"_s, u"Grade 9"_s, u"Grade 10"_s, u"Grade 11"_s,
                        u"Grade 12"_s},
        .learningAreas = {u"Mathematics"_s, u"Language Arts"_s, u"General Science"_s, u"Social Studies"_s,
                          u"Computer Studies"_s, u"Physical Education"_s},
        .streamNames = {u"Stream A"_s, u"Stream B"_s, u"Stream C"_s},
        .description = u"Adaptable standard grading model suitable for independent schools and bespoke "
                       u"international programs."_s,
        .shortName = u"GEN"_s,
        .maxPoints = 4.0,
        .rubricBands =
            {
                {u"A"_s, u"80-100%"_s, u"Distinction"_s, 4.0, u"#059669"_s},
                {u"B"_s, u"65-79%"_s, u"Merit"_s, 3.0, u"#0284c7"_s},
                {u"C"_s, u"50-64%"_s, u"Credit"_s, 2.0, u"#d97706"_s},
                {u"D"_s, u"40-49%"_s, u"Pass"_s, 1.0, u"#ea580c"_s},
                {u"F"_s, u"0-39%"_s, u"Fail"_s, 0.0, u"#dc2626"_s},
            },
        .coreCompetencies = {u"Conceptual Mastery"_s, u"Problem Solving & Creativity"_s,
                             u"Collaboration & Communication"_s, u"Effort & Academic Integrity"_s},
    };
}

} // namespace quellora::catalogue
