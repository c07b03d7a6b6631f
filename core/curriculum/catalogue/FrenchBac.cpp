/*
 * Builds the French entry as one value, with its labels, levels, subjects and remarks in French
 * and its bands given both as marks out of twenty and as percentages. The accented texts are
 * written directly in the literals, so the source has to be compiled as UTF-8.
 */
#include "core/curriculum/catalogue/Catalogue.h"

using namespace Qt::StringLiterals;

namespace quellora::catalogue {

// The order of the grade levels carries the progression, not the numbers in their names: the
// collège years count down from 6ème to 3ème, so sorting the list by name or number would break
// it.
CurriculumDefinition frenchBac() {
    // Each band states one range twice, and the two must change together: 14 out of 20 is 70%,
    // where "14-15" begins, and 16 out of 20 is 80%, where "16-20" begins. The points are one mark
    // chosen inside the band, such as 15.0 for "14-15" and 5.0 for "<8".
    return {
        .id = u"french_bac"_s,
        .name = u"Système Éducatif Français (Primaire, Collège, Lycée & Baccalauréat)"_s,
        .region = u"France & Francophone World"_s,
        .flag = u"\U0001F1EB\U0001F1F7"_s,
        .gradingScaleName = u"Notation sur 20 & Mentions"_s,
        .admissionNoLabel = u"N° Matricule"_s,
        .streamLabel = u"Division / Classe"_s,
        .termLabel = u"Trimestre"_s,
        .currencyCode = u"EUR"_s,
        .languageCode = u"fr"_s,
        .gradeLevels = {u"CP (Cours Préparatoire)"_s, u"CE1"_s, u"CE2"_s, u"CM1"_s, u"CM2"_s,
                        u"6ème (Collège)"_s, u"5ème (Collège)"_s, u"4ème (Collège)"_s, u"3ème (Brevet)"_s,
                        u"Seconde (Lycée)"_s, u"Première (Lycée)"_s, u"Terminale (Baccalauréat)"_s},
        .learningAreas = {u"Français & Littérature"_s, u"Mathématiques"_s, u"Histoire-Géographie & EMC"_s,
                          u"Sciences de la Vie et de la Terre (SVT)"_s, u"Physique-Chimie"_s,
                          u"Anglais (LV1)"_s, u"Espagnol / Allemand (LV2)"_s, u"Philosophie"_s},
        .streamNames = {u"Classe A"_s, u"Classe B"_s, u"Classe C"_s},
        .description =
            u"Programme national du Ministère de l'Éducation Nationale de France menant au diplôme du "
            u"Baccalauréat."_s,
        .shortName = u"BAC"_s,
        // Marks are out of twenty although the best band carries eighteen points.
        .maxPoints = 20.0,
        .rubricBands =
            {
                {u"16-20"_s, u"80-100%"_s, u"Mention Très Bien"_s, 18.0, u"#059669"_s},
                {u"14-15"_s, u"70-79%"_s, u"Mention Bien"_s, 15.0, u"#10b981"_s},
                {u"12-13"_s, u"60-69%"_s, u"Mention Assez Bien"_s, 13.0, u"#0284c7"_s},
                {u"10-11"_s, u"50-59%"_s, u"Passable / Admis"_s, 11.0, u"#d97706"_s},
                {u"8-9"_s, u"40-49%"_s, u"Insuffisant"_s, 9.0, u"#ea580c"_s},
                {u"<8"_s, u"0-39%"_s, u"Non Admis"_s, 5.0, u"#dc2626"_s},
            },
        .coreCompetencies = {u"Maîtrise de la langue française"_s, u"Culture scientifique et mathématique"_s,
                             u"Méthode de travail et autonomie"_s,
                             u"Formation de la personne et du citoyen"_s},
    };
}

} // namespace quellora::catalogue
