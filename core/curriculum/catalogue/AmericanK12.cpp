/*
 * Builds the American K-12 entry as one value filled in a single return statement, with no logic
 * and no state. The form labels, the ordered grade levels and the rubric bands run from the
 * school's first choices to its grading, and the point scale and the band rows have to agree with
 * each other.
 */
#include "core/curriculum/catalogue/Catalogue.h"

using namespace Qt::StringLiterals;

namespace quellora::catalogue {

// Each call makes a fresh definition and returns it by value, so the caller owns its copy and a
// change to that copy reaches no later call. Kindergarten takes position 0 in the grade levels,
// which puts Grade n at index n.
CurriculumDefinition americanK12() {
    // Designated initialisers must follow the declaration order of the members, so a field moved
    // here without moving its declaration does not compile. The bands run from highest to lowest
    // and their whole-number ranges meet without overlap: 86% falls in "B" with 3.0 points, 87% in
    // "B+" with 3.3. Merged bands carry one number each, 2.0 for "C/C-" and 0.0 for "D/F".
    return {
        .id = u"american_k12"_s,
        .name = u"American K-12 Curriculum (US Common Core, AP & High School Diploma)"_s,
        .region = u"United States & International American Schools"_s,
        .flag = u"\U0001F1FA\U0001F1F8"_s,
        .gradingScaleName = u"Letter Grades (A+-F) & 4.0 GPA"_s,
        .admissionNoLabel = u"Student ID Number"_s,
        .streamLabel = u"Section / Homeroom"_s,
        .termLabel = u"Semester"_s,
        .currencyCode = u"USD"_s,
        .languageCode = u"en"_s,
        .gradeLevels = {u"Kindergarten"_s, u"Grade 1"_s, u"Grade 2"_s, u"Grade 3"_s, u"Grade 4"_s,
                        u"Grade 5"_s, u"Grade 6 (Middle School)"_s, u"Grade 7 (Middle School)"_s,
                        u"Grade 8 (Middle School)"_s, u"Grade 9 (Freshman)"_s, u"Grade 10 (Sophomore)"_s,
                        u"Grade 11 (Junior)"_s, u"Grade 12 (Senior)"_s},
        .learningAreas = {u"Algebra & Geometry / Pre-Calculus"_s, u"English Language Arts (ELA)"_s,
                          u"Biology & Chemistry / Physics"_s, u"US & World History"_s,
                          u"Social Studies & Civics"_s, u"Spanish / World Languages"_s,
                          u"AP Computer Science Principles"_s, u"Physical Education & Health"_s},
        .streamNames = {u"Section A"_s, u"Section B"_s, u"Honors Track"_s, u"AP Cohort"_s},
        .description =
            u"US standards-based education measuring GPA, AP college credits, and High School Diploma "
            u"eligibility."_s,
        .shortName = u"US-K12"_s,
        .maxPoints = 4.0,
        .rubricBands =
            {
                {u"A+/A"_s, u"93-100%"_s, u"Exemplary / 4.0 GPA"_s, 4.0, u"#059669"_s},
                {u"A-"_s, u"90-92%"_s, u"Superior / 3.7 GPA"_s, 3.7, u"#10b981"_s},
                {u"B+"_s, u"87-89%"_s, u"Very Good / 3.3 GPA"_s, 3.3, u"#0284c7"_s},
                {u"B"_s, u"83-86%"_s, u"Good / 3.0 GPA"_s, 3.0, u"#0ea5e9"_s},
                {u"B-"_s, u"80-82%"_s, u"Proficient / 2.7 GPA"_s, 2.7, u"#38bdf8"_s},
                {u"C+"_s, u"77-79%"_s, u"Satisfactory / 2.3 GPA"_s, 2.3, u"#d97706"_s},
                {u"C/C-"_s, u"70-76%"_s, u"Passing / 1.7-2.0 GPA"_s, 2.0, u"#f59e0b"_s},
                {u"D/F"_s, u"0-69%"_s, u"Below Standard / 0-1.3"_s, 0.0, u"#dc2626"_s},
            },
        .coreCompetencies = {u"Common Core Critical Literacy"_s, u"STEM & Quantitative Modeling"_s,
                             u"College Readiness & AP Rigor"_s, u"Civic Leadership & Collaboration"_s},
    };
}

} // namespace quellora::catalogue
