#pragma once

#include "core/academics/AcademicRecords.h"
#include "core/academics/ClassHistory.h"
#include "core/database/DataStore.h"

#include <QList>

namespace quellora {

// Why a report card was not handed out.
enum class ReportCardRefusal {
    None,
    // No such learner (an empty register, an id that went).
    NoLearner,
    // A scoped teacher asked for a learner outside their classes.
    OutOfScope,
    // The fee lock holds the learner and the role cannot release it.
    FeeLocked,
    // The learner has no marks of the chosen term and year: a card of nothing but a failing
    // mean would be handed out as the learner's result.
    NoMarks,
};

// The title and the sentence that refuse a card for a term in which the learner has no marks.
QString reportCardNoMarksTitle();
QString reportCardNoMarksRefusal(const StudentRecord &learner, const QString &term,
                                 const QString &academicYear);

// One learner's card as it is printed: the learner, the marks of the chosen term and year, and
// the class the learner was in then (not known unless read: never the current class unasked).
struct ReportCardData {
    StudentRecord learner;
    QList<AssessmentRecord> assessments;
    PeriodClass periodClass;
};

// The gate's answer for one learner: the card, or why it is not handed out. The learner is known
// whenever they were read, so a refusal can name them; the card itself is only had once
// released, as a value of a failed read is (see valueOfFailedRead), so no caller can print a
// card while missing its refusal.
class ReportCardAnswer {
public:
    // What a failed read holds: no learner, nothing released.
    ReportCardAnswer() = default;
    static ReportCardAnswer released(ReportCardData card) {
        return ReportCardAnswer(std::move(card), ReportCardRefusal::None);
    }
    static ReportCardAnswer refused(StudentRecord learner, ReportCardRefusal why) {
        return ReportCardAnswer({std::move(learner), {}, {}}, why);
    }

    ReportCardRefusal refusal() const { return m_refusal; }
    bool isReleased() const { return m_refusal == ReportCardRefusal::None; }
    // The learner as read, id 0 when there is no such learner.
    const StudentRecord &learner() const { return m_card.learner; }
    const ReportCardData &card() const;

private:
    ReportCardAnswer(ReportCardData card, ReportCardRefusal why) : m_card(std::move(card)), m_refusal(why) {}

    ReportCardData m_card;
    ReportCardRefusal m_refusal = ReportCardRefusal::NoLearner;
};

// The cards of a batch as the gate releases them, with those it left out counted beside them.
struct ReportCardBatch {
    // In the order the learners were given.
    QList<ReportCardData> cards;
    // Every learner left out, whatever the reason.
    int refused = 0;
    // Those left out only for having no marks of the term and year.
    QList<StudentRecord> withoutMarks;
};

// The one gate of every report-card output (preview, print, PDF, LaTeX, a batch): who may see
// the learner's card under the teacher scope (for a closed term, the learners filed then in the
// classes the teacher teaches now) and the fee lock, the marks it reports, which are those of the
// chosen term and academic year only, and the class it names, the learner's in that term and
// year.
class ReportCardStore : public DataStore {
public:
    ReportCardStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // Decided on the record as given: its fee_locked as the register computed it. A teacher's
    // scope that could not be read is a failure, never a learner outside their classes.
    Fetched<ReportCardRefusal> refusalFor(const StudentRecord &learner) const;

    // The learner read afresh, checked, and on release their marks and class of the term and
    // year; a refused answer says why not, NoMarks when that term and year hold none of the
    // learner's marks. A learner or marks that could not be read fail the read.
    Fetched<ReportCardAnswer> fetchReportCard(int studentId, const QString &term,
                                              const QString &academicYear) const;

    // The cards of the learners the acting user may have, in the order given, with their marks
    // read for all of them together; the others are left out and counted.
    Fetched<ReportCardBatch> fetchReportCards(const QList<StudentRecord> &learners, const QString &term,
                                              const QString &academicYear) const;

    // The class the card of the learner for the term and year names, read as the cards above
    // read it; and what a page works it out from as term and year are typed (classDuring).
    Fetched<PeriodClass> periodClassOf(const StudentRecord &learner, const QString &term,
                                       const QString &academicYear) const;
    Fetched<ClassRecord> classRecordOf(const StudentRecord &learner) const;

private:
    // held is the learner's class in the card's term and year (a default one: their class now).
    ReportCardRefusal refusalFor(const StudentRecord &learner, const TeacherScope &scope,
                                 const PeriodClass &held) const;
    Fetched<TeacherScope> actorScope() const;
};

} // namespace quellora
