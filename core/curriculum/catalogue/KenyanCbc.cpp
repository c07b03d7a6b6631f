/*
 * Holds the Kenyan competency-based curriculum as data: its years from pre-primary to senior
 * school, its learning areas and competencies, and an eight-level rubric in four pairs. One
 * function returns it complete, with no input, lookup or stored state. The rubric codes matter
 * beyond display, since the dashboard groups marks by how a code begins.
 */
#include "core/curriculum/catalogue/Catalogue.h"

using namespace Qt::StringLiterals;

namespace quellora::catalogue {

// Each pair of codes shares its first two letters, which rubricKey in the dashboard relies on: EE1
// and EE2 are both counted under EE, so eight levels become four in the spread. A code with
// another beginning would be counted on its own.
CurriculumDefinition kenyanCbc() {
    // PP1 and PP2 come before Grade 1, so a grade's index is its number plus one: Grade 6 is at
    // index 7. The bands step down by one point from 8 to 1, and both halves of a pair have the
    // same descriptor, so only code and points tell them apart: 65% is ME2 with 5 points, 75% is
    // ME1 with 6.
    return {
        .id = u"kenyan_cbc"_s,
        .name = u"Kenyan CBC (Competency-Based Curriculum: 2-6-3-3-3)"_s,
        .region = u"Kenya / East Africa"_s,
        .flag = u"\U0001F1F0\U0001F1EA"_s,
        .gradingScaleName = u"8-Point Rubric (EE1 - BE2)"_s,
        .admissionNoLabel = u"Admission No / NEMIS UPI"_s,
        .streamLabel = u"Stream"_s,
        .termLabel = u"Term"_s,
        .currencyCode = u"KES"_s,
        .languageCode = u"sw"_s,
        .gradeLevels = {u"PP1"_s, u"PP2"_s, u"Grade 1"_s, u"Grade 2"_s, u"Grade 3"_s, u"Grade 4"_s,
                        u"Grade 5"_s, u"Grade 6 (KPSEA)"_s, u"Grade 7 (JSS)"_s, u"Grade 8 (JSS)"_s,
                        u"Grade 9 (KJSEA)"_s, u"Grade 10 (Senior)"_s, u"Grade 11 (Senior)"_s,
                        u"Grade 12 (Senior)"_s},
        .learningAreas = {u"Mathematics"_s, u"English Language"_s, u"Kiswahili Lugha"_s,
                          u"Integrated Science"_s, u"Social Studies & Citizenship"_s,
                          u"Pre-Technical & Computer Studies"_s, u"Agriculture & Nutrition"_s,
                          u"Creative Arts & Sports"_s, u"Religious Education (CRE/IRE)"_s},
        .streamNames = {u"East"_s, u"West"_s, u"North"_s, u"South"_s, u"Blue"_s, u"Green"_s},
        .description =
            u"National competency-based curriculum emphasizing core values, foundational skills, and "
            u"learner strands."_s,
        .shortName = u"CBC"_s,
        .maxPoints = 8.0,
        .rubricBands =
            {
                {u"EE1"_s, u"90-100%"_s, u"Exceeding Expectations"_s, 8.0, u"#059669"_s},
                {u"EE2"_s, u"80-89%"_s, u"Exceeding Expectations"_s, 7.0, u"#10b981"_s},
                {u"ME1"_s, u"70-79%"_s, u"Meeting Expectations"_s, 6.0, u"#0284c7"_s},
                {u"ME2"_s, u"60-69%"_s, u"Meeting Expectations"_s, 5.0, u"#0ea5e9"_s},
                {u"AE1"_s, u"50-59%"_s, u"Approaching Expectations"_s, 4.0, u"#d97706"_s},
                {u"AE2"_s, u"40-49%"_s, u"Approaching Expectations"_s, 3.0, u"#f59e0b"_s},
                {u"BE1"_s, u"30-39%"_s, u"Below Expectations"_s, 2.0, u"#dc2626"_s},
                {u"BE2"_s, u"0-29%"_s, u"Below Expectations"_s, 1.0, u"#991b1b"_s},
            },
        .coreCompetencies = {u"Communication & Collaboration"_s, u"Critical Thinking & Problem Solving"_s,
                             u"Imagination & Creativity"_s, u"Citizenship"_s, u"Digital Literacy"_s,
                             u"Learning to Learn"_s, u"Self-Efficacy"_s},
    };
}

} // namespace quellora::catalogue
