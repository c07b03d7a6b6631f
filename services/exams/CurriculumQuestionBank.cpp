/*
 * Builds a practice exam from fixed question tables, with no random choice, so the same inputs
 * give the same questions. The paper's subject is matched against keywords to pick a group, the
 * group picks a table, and the caller's values are written into the table's text as it is built.
 * The filling step then takes rows from the top of that table, splits them between two sections
 * and appends them to the paper. Row order is therefore part of the behaviour: it sets the
 * numbering, the section and which questions a short paper leaves out.
 */
#include "services/exams/CurriculumQuestionBank.h"

#include <QStringList>

namespace quellora {

using namespace Qt::StringLiterals;

namespace {

// These labels are copied unchanged into each question's competency level, so rewording one
// changes what new papers carry. They do not decide the section, which depends on a row's position
// alone.
const QString kRecall = u"Knowledge & Recall"_s;
const QString kApplication = u"Application & Analysis"_s;
const QString kDesign = u"Critical Thinking & Design"_s;

// Floor for the requested count: a request of 0, a negative number or 3 is raised to 4. A table
// with fewer rows than this would still limit the paper to the rows it has.
constexpr int kFewestQuestions = 4;

// Placeholders are filled in one pass, so a school name, subject or term that itself holds
// "%1" is printed as typed rather than filled again.
QList<QuestionBankRow> mathematicsRows(const QuestionBankValues &v) {
    // Each row gives strand, competency level, question, marks and marking scheme, in that order.
    // Four of the five are strings, so two swapped by mistake would still compile. The marks must
    // equal the sum of the parts in the scheme, as in 2 + 1 + 1 = 4 for the first row, because
    // nothing here checks it. In text passed to arg, keep the space after "%1": "%11,200" would be
    // read as placeholder 11. A plain percent sign such as "15% in" stays as typed because no
    // digit follows it. Currency codes change but amounts are not converted.
    return {
        {u"Numbers & Algebra"_s, kRecall,
         u"A school farm harvested 4,860 kg of produce in %1 and increased yield by 15% in the next term. "
         "Calculate the total mass harvested across both terms in standard form."_s.arg(v.term),
         4,
         u"Next term = 4,860 x 1.15 = 5,589 kg (2 mks); Total = 10,449 kg (1 mk); Standard form = 1.0449 x "
         "10^4 kg (1 mk)."_s},
        {u"Linear Equations & Inequalities"_s, kApplication,
         u"Three textbooks and two lab manuals cost %1 2,650. Five textbooks and four manuals cost %1 4,650. "
         "Form simultaneous equations and determine the unit cost of each item."_s.arg(v.currencyCode),
         6,
         u"Equations: 3t + 2m = 2650, 5t + 4m = 4650 (2 mks); 6t + 4m = 5300 -> t = %1 650 (2 mks); m = %1 "
         "350 (2 mks)."_s.arg(v.currencyCode)},
        {u"Measurements & Geometry"_s, kApplication,
         u"The rectangular assembly ground at %1 measures 48 m by 30 m. A concrete path 2 m wide is to be "
         "built inside it along all four edges. Calculate the area of the path and the area left for "
         "assembly."_s.arg(v.schoolName),
         6,
         u"Inner dimensions = 44 m x 26 m (2 mks); Inner area = 1,144 m^2 (1 mk); Path area = 1,440 - 1,144 "
         "= 296 m^2 (2 mks); Area left for assembly = 1,144 m^2 (1 mk)."_s},
        {u"Commercial Arithmetic"_s, kDesign,
         u"A shopkeeper buys a calculator for %1 1,200 and marks it up by 25%. During a sale she offers a "
         "10% discount on the marked price. Calculate the selling price and her percentage profit."_s.arg(
             v.currencyCode),
         5,
         u"Marked price = %1 1,500 (1 mk); Discount = %1 150 (1 mk); Selling price = %1 1,350 (1 mk); "
         "Profit = %1 150, percentage profit = 12.5% (2 mks)."_s.arg(v.currencyCode)},
        {u"Data Handling & Probability"_s, kApplication,
         u"In a class of 40 learners, the mean score in %1 (%2) was 74.5%. When 5 newly admitted learners' "
         "scores were added, the mean rose to 76.0%. Find the mean score of the 5 learners."_s.arg(
             v.subject, v.gradeLevel),
         5, u"Initial sum = 2,980 (2 mks); New sum = 3,420 (1 mk); Sum of 5 = 440; Mean = 88.0% (2 mks)."_s},
        {u"Spatial & Scale Drawing"_s, kDesign,
         u"A plot of land is drawn to a scale of 1:500 as a rectangle 12 cm by 8 cm. Find the actual "
         "dimensions of the plot, its area in hectares and the length of its diagonal on the ground."_s,
         6,
         u"Actual dimensions = 60 m by 40 m (2 mks); Area = 2,400 m^2 = 0.24 ha (2 mks); Diagonal = "
         "sqrt(60^2 + 40^2) = 72.1 m (2 mks)."_s},
        {u"Quadratic Expressions"_s, kApplication,
         u"Factorise completely x^2 - 5x - 14 and hence solve the equation x^2 - 5x - 14 = 0."_s, 4,
         u"(x - 7)(x + 2) (2 mks); x = 7 or x = -2 (2 mks)."_s},
        {u"Vectors & Symmetry"_s, kDesign,
         u"Points A(2, 3) and B(8, 11) lie on a grid. Find the column vector AB and its magnitude, then "
         u"state "
         "the coordinates of the midpoint of AB."_s,
         4, u"AB = (6, 8) (1 mk); |AB| = sqrt(36 + 64) = 10 units (2 mks); Midpoint = (5, 7) (1 mk)."_s},
    };
}

// The adjacent pieces of a literal join before the _s suffix applies, so arg in the first row sees
// the whole sentence. That row is the only one here that uses the values. The single design-level
// row is fifth, so a four-question paper from this table has none.
QList<QuestionBankRow> languageRows(const QuestionBankValues &v) {
    return {
        {u"Reading Comprehension"_s, kRecall,
         u"Read an article on responsible digital citizenship in %1 and explain two ways proper source "
         "citation protects academic integrity."_s.arg(v.schoolName),
         4,
         u"1. Cross-verification of factual sources (2 mks); 2. Avoidance of plagiarism via attribution (2 "
         "mks)."_s},
        {u"Grammar & Structure"_s, kApplication,
         u"Rewrite each sentence as instructed: (a) The learners planted trees. (Begin: Trees...) (b) She "
         "said, \"I will present the project tomorrow.\" (Reported speech)"_s,
         4,
         u"(a) Trees were planted by the learners. (2 mks); (b) She said that she would present the project "
         "the following day. (2 mks)"_s},
        {u"Oral Literature & Speaking"_s, kApplication,
         u"Describe the features of a riddle session in your community and explain three roles riddles play "
         "in the upbringing of children."_s,
         6,
         u"Features: opening formula, challenge and response (2 mks); Three roles well explained, such as "
         "sharpening wit, teaching about the environment and entertainment (4 mks)."_s},
        {u"Lexical Precision"_s, kRecall,
         u"Use each of these words in a sentence that brings out its meaning clearly: (a) principal (b) "
         "principle (c) stationary."_s,
         3,
         u"(a) Correct use of principal (1 mk); (b) Correct use of principle (1 mk); (c) Correct use of "
         "stationary (1 mk)."_s},
        {u"Functional Writing"_s, kDesign,
         u"Draft the introduction and summary findings of an official report evaluating your school's "
         "Annual Academic & Science Fair."_s,
         8,
         u"Formal heading (1 mk); Background (2 mks); Numbered factual findings (3 mks); Concise formal tone "
         "(2 mks)."_s},
        {u"Poetry & Imagery"_s, kApplication,
         u"Read a short poem about the long rains, identify two images the poet uses and explain the mood "
         "each image creates."_s,
         5,
         u"Two images correctly identified (2 mks); Mood of each image explained (2 mks); Clear expression "
         "(1 mk)."_s},
    };
}

// Only the grade band question takes a value, the curriculum's short name; the bookmark prices
// carry no currency code. As the first four rows appear in any paper drawn from this table, a row
// moved below them becomes optional.
QList<QuestionBankRow> technicalRows(const QuestionBankValues &v) {
    return {
        {u"Digital Hardware & Peripherals"_s, kRecall,
         u"Name two input devices and two output devices found in a school computer laboratory and state "
         "one use of each."_s,
         4, u"Two input devices with their uses (2 mks); Two output devices with their uses (2 mks)."_s},
        {u"Algorithms & Grading Logic"_s, kApplication,
         u"Write clear pseudocode or draw a flowchart that reads a student percentage score (0-100) and "
         "outputs the matching %1 grade band."_s.arg(v.curriculumShortName),
         6,
         u"Input range check 0-100 (1 mk); Correct threshold comparisons (3 mks); Valid output & stop (2 "
         "mks)."_s},
        {u"Workshop Safety & Engineering Materials"_s, kRecall,
         u"State two safety rules to observe in a school workshop and name two properties of metals that "
         "make them suitable for making hand tools."_s,
         4, u"Two safety rules (2 mks); Two properties, such as hardness and toughness (2 mks)."_s},
        {u"Technical Drawing & Isometric Projection"_s, kApplication,
         u"Draw, in isometric projection, a rectangular block 60 mm long, 40 mm wide and 30 mm high with a "
         "20 mm square slot cut through its top face."_s,
         6,
         u"Correct 30-degree axes (1 mk); Correct block dimensions (2 mks); Slot correctly placed (2 mks); "
         "Neat, clear line work (1 mk)."_s},
        {u"Cybersecurity & Data Privacy"_s, kDesign,
         u"The school keeps learners' records on a shared computer. Propose three measures that protect the "
         "records from unauthorised access and from loss."_s,
         5,
         u"Strong individual passwords (1 mk); Access rights by role (2 mks); Regular encrypted backups (2 "
         "mks)."_s},
        {u"Entrepreneurship & Financial Literacy"_s, kApplication,
         u"A school club makes 200 bookmarks at a cost of 15 each and sells all of them at 25 each. "
         "Calculate the club's profit and suggest two ways it could increase it."_s,
         5,
         u"Cost = 3,000 (1 mk); Revenue = 5,000 (1 mk); Profit = 2,000 (1 mk); Two workable ways to raise "
         "the profit (2 mks)."_s},
    };
}

// Takes no values because no row holds a placeholder, and the percent signs in the ramp answer are
// plain text. If a worked figure is changed, rework the whole chain: 6.0 / 1.5 gives VR 4.0, 1200
// / 360 gives MA 3.33, and their ratio gives 83.3%.
QList<QuestionBankRow> scienceRows() {
    return {
        {u"Scientific Investigation & Laboratory Safety"_s, kRecall,
         u"State four precautions a learner should take when heating a liquid in a test tube in the "
         "laboratory."_s,
         4,
         u"Mouth pointed away from people (1 mk); Test-tube holder used (1 mk); Gentle heating while "
         "shaking (1 mk); Safety goggles worn (1 mk)."_s},
        {u"Matter, Elements & Chemical Changes"_s, kApplication,
         u"Magnesium ribbon burns in air to form a white powder. Name the powder, write a word equation for "
         "the reaction and explain why this is a chemical change."_s,
         5,
         u"Magnesium oxide (1 mk); Magnesium + Oxygen -> Magnesium oxide (2 mks); A new substance forms "
         "and the change is not easily reversed (2 mks)."_s},
        {u"Force, Energy & Simple Machines"_s, kApplication,
         u"An inclined ramp of length 6.0 meters is used to raise a 120 kg drum of laboratory supplies to a "
         "loading platform 1.5 meters high using an effort of 360 N. Taking g = 10 N/kg, calculate: (a) "
         "Velocity Ratio (VR), (b) Mechanical Advantage (MA), and (c) Efficiency of the ramp."_s,
         6,
         u"(a) VR = Effort Distance / Load Distance = 6.0 / 1.5 = 4.0 (2 mks); (b) Load = 120 * 10 = 1200 "
         "N; MA = 1200 / 360 = 3.33 (2 mks); (c) Efficiency = (MA / VR) * 100% = (3.333 / 4.0) * 100% = "
         "83.3% (2 mks)."_s},
        {u"Human Body Systems & Homeostasis"_s, kRecall,
         u"Describe how the human body lowers its temperature on a hot day."_s, 5,
         u"Sweating, with evaporation cooling the skin (2 mks); Vasodilation of skin arterioles (1.5 mks); "
         "Body hairs lie flat (1.5 mks)."_s},
        {u"Electrical Circuits & Renewable Energy"_s, kDesign,
         u"A solar panel supplies 12 V to a classroom circuit of two 6 ohm bulbs connected in parallel. "
         "Calculate the total resistance and the current drawn, and suggest one way to store the energy "
         "for use at night."_s,
         6,
         u"Total resistance = 3 ohms (2 mks); Current = 12 / 3 = 4 A (2 mks); Storage in a rechargeable "
         "battery (2 mks)."_s},
        {u"Sustainable Agriculture & Soil Conservation"_s, kApplication,
         u"Explain two methods a farmer on a sloping school farm can use to control soil erosion."_s, 4,
         u"Terracing explained (2 mks); Cover cropping or contour ploughing explained (2 mks)."_s},
        {u"Acids, Bases & Environmental Chemistry"_s, kApplication,
         u"Rain water near a factory has a pH of 4.5. State whether it is acidic or basic, name one gas "
         "that causes it, and explain one effect on buildings and one way to reduce it."_s,
         5,
         u"Acidic (1 mk); Sulphur dioxide (1 mk); Corrodes limestone and metal structures (1.5 mks); "
         "Scrubbing the factory's emissions (1.5 mks)."_s},
        {u"Waves, Optics & Curved Mirrors"_s, kDesign,
         u"An object 4 cm tall stands 30 cm in front of a concave mirror of focal length 10 cm. Find the "
         "image distance and the image height, and state two properties of the image."_s,
         5,
         u"1/v = 1/10 - 1/30, v = 15 cm (2 mks); Magnification = 0.5, image height = 2 cm (1 mk); Real and "
         "inverted (1 mk); Diminished (1 mk)."_s},
    };
}

// Stops at the first match and ignores case, so "Math" is found in "mathematics". An empty list
// gives false, but an empty needle would match any text, so keep blanks out of the lists.
bool containsAny(const QString &text, const QStringList &needles) {
    for (const QString &needle : needles)
        if (text.contains(needle, Qt::CaseInsensitive)) return true;
    return false;
}

} // namespace

// The heading is stored as text in each question of the first half, so papers already filled keep
// the old wording if this changes.
QString generatedSectionA() {
    return u"SECTION A: STRUCTURED QUESTIONS"_s;
}

QString generatedSectionB() {
    return u"SECTION B: EXTENDED APPLICATION & ANALYSIS"_s;
}

// One line for every two marks plus one, held between 2 and 5. Integer division rounds down: 3
// marks give 2 lines, 5 give 3, 6 give 4, and 8 reach the limit of 5. Zero marks still get 2.
int generatedAnswerLines(int marks) {
    return qBound(2, marks / 2 + 1, 5);
}

// Tests run in order and the first match wins, so "Computer Mathematics" gets the mathematics
// table and never reaches the computing keywords. A new keyword must be placed with that order in
// mind.
QuestionBankGroup questionBankGroupFor(const QString &subject) {
    if (containsAny(subject, {u"Math"_s})) return QuestionBankGroup::Mathematics;
    if (containsAny(subject, {u"English"_s, u"Kiswahili"_s, u"Literature"_s}))
        return QuestionBankGroup::Languages;
    if (containsAny(subject, {u"Pre-Technical"_s, u"Computer"_s, u"ICT"_s}))
        return QuestionBankGroup::TechnicalAndComputing;
    // Anything unmatched lands here, including an empty subject, so the caller gets no signal that
    // a subject was unknown.
    return QuestionBankGroup::Sciences;
}

QList<QuestionBankRow> questionBankRows(QuestionBankGroup group, const QuestionBankValues &values) {
    // There is no default label, so a compiler with switch warnings enabled can point out a group
    // added without a case.
    switch (group) {
    case QuestionBankGroup::Mathematics:
        return mathematicsRows(values);
    case QuestionBankGroup::Languages:
        return languageRows(values);
    case QuestionBankGroup::TechnicalAndComputing:
        return technicalRows(values);
    case QuestionBankGroup::Sciences:
        return scienceRows();
    }
    // Reached only by a value outside the named groups. The filling step then works with a count
    // of 0 and leaves the paper as it was.
    return {};
}

// Appends to the paper's questions without clearing them and numbers from 1, so pass a paper with
// no questions if the numbers are to be unique. The focus topics only label the questions; they do
// not influence which rows are chosen.
void fillFromQuestionBank(ExamPaper &paper, const QuestionBankValues &values, const QString &focusTopics,
                          int questionCount) {
    const QString trimmedFocus = focusTopics.trimmed();
    // Trimming comes first so that a focus made only of spaces also gets the default wording
    // instead of empty brackets.
    const QString context =
        trimmedFocus.isEmpty() ? u"Core Curriculum Strand & Practical Application"_s : trimmedFocus;
    // The table follows the paper's subject, while the wording inside the rows uses the subject in
    // the values, so the caller should keep the two in step.
    const QList<QuestionBankRow> rows = questionBankRows(questionBankGroupFor(paper.subject), values);
    // The floor is applied before the table size, so the size has the last word and the index in
    // the loop stays in range. Asking for 10 from the six language rows gives 6.
    const int count = qMin(qMax(questionCount, kFewestQuestions), int(rows.size()));
    // Rounds up, so an odd count puts the extra question in the first section: 5 questions split 3
    // and 2.
    const int inSectionA = (count + 1) / 2;
    for (int i = 0; i < count; ++i) {
        const QuestionBankRow &row = rows.at(i);
        ExamQuestion question;
        question.questionNo = i + 1;
        question.section = i < inSectionA ? generatedSectionA() : generatedSectionB();
        // Both values go in through one arg call. Chained calls would scan the inserted strand
        // again and could fill a "%2" inside it. "Poetry & Imagery" with the focus "Metaphor"
        // becomes "Poetry & Imagery (Metaphor)".
        question.strandTopic = u"%1 (%2)"_s.arg(row.strand, context);
        question.competencyLevel = row.competencyLevel;
        question.questionText = row.questionText;
        question.marks = row.marks;
        question.answerLines = generatedAnswerLines(row.marks);
        question.markingScheme = row.markingScheme;
        paper.questions.append(question);
    }
}

} // namespace quellora
