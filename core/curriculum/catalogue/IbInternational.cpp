/*
 * Builds the International Baccalaureate entry as one value, its levels running through the PYP,
 * MYP and DP stages in that order and its grades from 7 down to 1. Nothing is computed or stored,
 * so the result is the same on every call.
 */
#include "core/curriculum/catalogue/Catalogue.h"

using namespace Qt::StringLiterals;

namespace quellora::catalogue {

// A new definition is returned by value on each call. "PYP Early Years" takes index 0, so the
// level for grade n stands at index n, including "DP1 (Grade 11)" at 11 and "DP2 (Grade 12)" at
// 12.
CurriculumDefinition ibInternational() {
    // Here a band's label and its points are the same number, so a change to one needs the other.
    // The lowest band carries 1.0 and not zero, which means that even 0% has a point. The ranges
    // are not evenly wide: 63% is still a "4" with 4.0 points, while 64% opens "5" with 5.0.
    return {
        .id = u"ib_international"_s,
        .name = u"International Baccalaureate (IB: PYP, MYP, DP World School)"_s,
        .region = u"Geneva, Switzerland & Global"_s,
        .flag = u"\U0001F310"_s,
        .gradingScaleName = u"IB 1-7 Criterion Scale"_s,
        .admissionNoLabel = u"IB Candidate Code"_s,
        .streamLabel = u"Advisory / Homeroom"_s,
        .termLabel = u"Semester"_s,
        .currencyCode = u"USD"_s,
        .languageCode = u"en"_s,
        .gradeLevels = {u"PYP Early Years"_s, u"PYP Grade 1"_s, u"PYP Grade 2"_s, u"PYP Grade 3"_s,
                        u"PYP Grade 4"_s, u"PYP Grade 5"_s, u"MYP Grade 6"_s, u"MYP Grade 7"_s,
                        u"MYP Grade 8"_s, u"MYP Grade 9"_s, u"MYP Grade 10"_s, u"DP1 (Grade 11)"_s,
                        u"DP2 (Grade 12)"_s},
        .learningAreas = {u"Language & Literature"_s, u"Language Acquisition (French/Spanish)"_s,
                          u"Individuals & Societies"_s, u"Sciences (Biology/Chemistry/Physics)"_s,
                          u"Mathematics: Analysis & Approaches"_s, u"The Arts & Music"_s,
                          u"Design & Technology"_s, u"Physical & Health Education"_s,
                          u"Theory of Knowledge (TOK)"_s},
        .streamNames = {u"Atlas"_s, u"Endeavour"_s, u"Discovery"_s, u"Challenger"_s},
        .description = u"Inquiry-driven international education framework nurturing critical thinking, "
                       u"intercultural respect, and CAS."_s,
        .shortName = u"IB"_s,
        .maxPoints = 7.0,
        .rubricBands =
            {
                {u"7"_s, u"88-100%"_s, u"Excellent"_s, 7.0, u"#059669"_s},
                {u"6"_s, u"76-87%"_s, u"Very Good"_s, 6.0, u"#10b981"_s},
                {u"5"_s, u"64-75%"_s, u"Good"_s, 5.0, u"#0284c7"_s},
                {u"4"_s, u"50-63%"_s, u"Satisfactory"_s, 4.0, u"#0ea5e9"_s},
                {u"3"_s, u"38-49%"_s, u"Mediocre"_s, 3.0, u"#d97706"_s},
                {u"2"_s, u"26-37%"_s, u"Poor"_s, 2.0, u"#dc2626"_s},
                {u"1"_s, u"0-25%"_s, u"Very Poor"_s, 1.0, u"#991b1b"_s},
            },
        .coreCompetencies = {u"Inquirers & Knowledgeable"_s, u"Thinkers & Communicators"_s,
                             u"Principled & Open-Minded"_s, u"Caring & Risk-Takers"_s,
                             u"Balanced & Reflective (CAS / TOK)"_s},
    };
}

} // namespace quellora::catalogue
