/*
 * Supplies a fixed description of the Indian CBSE / ICSE curriculum: the wording, class and
 * subject lists, and the bands that turn a percentage into a grade and points. One function builds
 * the whole value and hands it over; it reads no database or setting and keeps nothing between
 * calls. The top band's points equal the stated maximum, so the two change together.
 */
#include "core/curriculum/catalogue/Catalogue.h"

using namespace Qt::StringLiterals;

namespace quellora::catalogue {

// The definition is built afresh and returned by value, so a caller may alter its copy without
// changing what the next one gets.
CurriculumDefinition indianCbse() {
    // Eight bands run from highest to lowest and meet without gap or overlap in whole percents:
    // 75% lies in B1, worth 8 points. E1/E2 is a single band worth 1, so after D's 4 no band gives
    // 3 or 2. maxPoints is A1's 10.0, not the number of bands.
    return {
        .id = u"indian_cbse"_s,
        .name = u"Indian National Curriculum (CBSE / ICSE Board)"_s,
        .region = u"India & South Asia"_s,
        .flag = u"\U0001F1EE\U0001F1F3"_s,
        .gradingScaleName = u"9-Point Grade Scale (A1 - E2)"_s,
        .admissionNoLabel = u"Roll No / Admission No"_s,
        .streamLabel = u"Section (A, B, C)"_s,
        .termLabel = u"Term"_s,
        .currencyCode = u"INR"_s,
        .languageCode = u"en"_s,
        .gradeLevels = {u"Class 1"_s, u"Class 2"_s, u"Class 3"_s, u"Class 4"_s, u"Class 5"_s, u"Class 6"_s,
                        u"Class 7"_s, u"Class 8"_s, u"Class 9 (AISSE)"_s, u"Class 10 (Board Exam)"_s,
                        u"Class 11 (AISSCE)"_s, u"Class 12 (Board Exam)"_s},
        .learningAreas = {u"Mathematics"_s, u"General Science (Physics/Chem/Bio)"_s,
                          u"Social Science (History/Civics/Geog)"_s, u"English Communicative"_s,
                          u"Hindi Core"_s, u"Information Technology"_s, u"Economics & Accountancy"_s},
        .streamNames = {u"Section A"_s, u"Section B"_s, u"Section C"_s, u"Section D"_s},
        .description =
            u"Comprehensive Indian national syllabus governed by Central Board of Secondary Education."_s,
        .shortName = u"CBSE"_s,
        .maxPoints = 10.0,
        .rubricBands =
            {
                {u"A1"_s, u"91-100%"_s, u"Top Outstanding"_s, 10.0, u"#059669"_s},
                {u"A2"_s, u"81-90%"_s, u"Excellent"_s, 9.0, u"#10b981"_s},
                {u"B1"_s, u"71-80%"_s, u"Very Good"_s, 8.0, u"#0284c7"_s},
                {u"B2"_s, u"61-70%"_s, u"Good"_s, 7.0, u"#0ea5e9"_s},
                {u"C1"_s, u"51-60%"_s, u"Above Average"_s, 6.0, u"#d97706"_s},
                {u"C2"_s, u"41-50%"_s, u"Average"_s, 5.0, u"#f59e0b"_s},
                {u"D"_s, u"33-40%"_s, u"Passing"_s, 4.0, u"#ea580c"_s},
                {u"E1/E2"_s, u"0-32%"_s, u"Remedial / Fail"_s, 1.0, u"#dc2626"_s},
            },
        .coreCompetencies = {u"Scholastic Subject Mastery"_s, u"Work Education & Art Education"_s,
                             u"Health & Physical Education"_s, u"Discipline & Co-Scholastic Conduct"_s},
    };
}

} // namespace quellora::catalogue
