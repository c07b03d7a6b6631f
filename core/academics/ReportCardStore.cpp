/*
 * Decides whether the acting user may have a learner's report card and puts the card together when
 * they may. Both the single card and the batch read the teacher's scope and the learner's class in
 * the chosen term, pass these through one private check, and read marks only for learners who got
 * through it. Having no marks is the last ground for refusal, found once the marks are in. Reads
 * that fail are passed on as failures, apart from refusals, which are proper answers.
 */
#include "core/academics/ReportCardStore.h"

#include "core/academics/AssessmentStore.h"
#include "core/learners/StudentStore.h"
#include "core/learners/TeacherScopes.h"
#include "core/security/AccessPolicy.h"

namespace quellora {

QString reportCardNoMarksTitle() {
    return QStringLiteral("No Marks for This Term");
}

QString reportCardNoMarksRefusal(const StudentRecord &learner, const QString &term,
                                 const QString &academicYear) {
    // Filled in one pass, so a name holding "%3" is shown as typed.
    return QStringLiteral("%1 (%2) has no marks recorded for %3 %4, so no report card is made for that term.")
        .arg(learner.full_name, learner.admission_no, term, academicYear);
}

const ReportCardData &ReportCardAnswer::card() const {
    // Callers have to look at isReleased() or refusal() first; asking a refused answer for its
    // card is handled like taking the value of a failed read.
    if (!isReleased()) valueOfFailedRead(QStringLiteral("A report card was asked of a refused answer."));
    return m_card;
}

Fetched<TeacherScope> ReportCardStore::actorScope() const {
    // Resolved anew at each call and not kept, which is why the batch asks once and uses the
    // result for all its learners.
    return TeacherScopeResolver(m_db).resolve(m_actor);
}

// The first ground that applies is the one reported, so a learner who is both out of scope and
// fee-locked comes back as OutOfScope. NoMarks is never returned here, as the marks have not been
// read yet: the fetching methods add it.
ReportCardRefusal ReportCardStore::refusalFor(const StudentRecord &learner, const TeacherScope &scope,
                                              const PeriodClass &held) const {
    if (learner.id < 1) return ReportCardRefusal::NoLearner;
    // A card of a closed term is a teacher's when the learner was filed then in a class the
    // teacher teaches now; otherwise the learner's class now decides.
    if (!learnerInScopeDuring(learner, held, scope)) return ReportCardRefusal::OutOfScope;
    if (!AccessPolicy::canReleaseReportCard(m_actor.role, learner.fee_locked))
        return ReportCardRefusal::FeeLocked;
    return ReportCardRefusal::None;
}

Fetched<ReportCardRefusal> ReportCardStore::refusalFor(const StudentRecord &learner) const {
    const Fetched<TeacherScope> scope = actorScope();
    if (!scope.ok()) return failedAs<ReportCardRefusal>(scope);
    // No term is given, so a default PeriodClass is passed and the learner's class now decides.
    // NoMarks cannot come from this call either, so a None here does not promise that a card
    // exists.
    return Fetched<ReportCardRefusal>::rows(refusalFor(learner, scope.value(), PeriodClass()));
}

Fetched<ReportCardAnswer> ReportCardStore::fetchReportCard(int studentId, const QString &term,
                                                           const QString &academicYear) const {
    // A learner or marks that could not be read are a failure, never a learner who is not on the
    // register or a term without marks.
    const Fetched<StudentRecord> learner = StudentStore(m_db, m_actor).fetchStudentById(studentId);
    if (!learner.ok()) return failedAs<ReportCardAnswer>(learner);
    ReportCardData card{learner.value(), {}, {}};
    const Fetched<TeacherScope> scope = actorScope();
    if (!scope.ok()) return failedAs<ReportCardAnswer>(scope);
    // A learner who is not on the register has no class to look up. The card keeps its default
    // class, and the check below answers NoLearner.
    if (card.learner.id >= 1) {
        // The class of the term and year, which the card names and a teacher's reach is read by.
        const Fetched<QHash<int, PeriodClass>> held =
            ClassHistory(m_db, m_actor).classesDuring({card.learner}, term, academicYear);
        if (!held.ok()) return failedAs<ReportCardAnswer>(held);
        card.periodClass = held.value().value(card.learner.id);
    }
    // Must come before the marks are read, so that marks are fetched only for a card the user may
    // have. The refusal still carries the learner, for the caller to name.
    const ReportCardRefusal decided = refusalFor(card.learner, scope.value(), card.periodClass);
    if (decided != ReportCardRefusal::None)
        return Fetched<ReportCardAnswer>::rows(ReportCardAnswer::refused(card.learner, decided));
    const Fetched<QHash<int, QList<AssessmentRecord>>> marks =
        AssessmentStore(m_db, m_actor).fetchTermAssessments({card.learner.id}, term, academicYear);
    if (!marks.ok()) return failedAs<ReportCardAnswer>(marks);
    // A learner missing from the answer gives an empty list, which the next check turns into
    // NoMarks.
    card.assessments = marks.value().value(card.learner.id);
    if (card.assessments.isEmpty())
        return Fetched<ReportCardAnswer>::rows(
            ReportCardAnswer::refused(card.learner, ReportCardRefusal::NoMarks));
    return Fetched<ReportCardAnswer>::rows(ReportCardAnswer::released(std::move(card)));
}

Fetched<ReportCardBatch> ReportCardStore::fetchReportCards(const QList<StudentRecord> &learners,
                                                           const QString &term,
                                                           const QString &academicYear) const {
    const Fetched<TeacherScope> scopeRead = actorScope();
    if (!scopeRead.ok()) return failedAs<ReportCardBatch>(scopeRead);
    const TeacherScope &scope = scopeRead.value();
    // The classes of the term and year, read for everyone at once: what each card names and what
    // a teacher's reach is read by.
    const Fetched<QHash<int, PeriodClass>> held =
        ClassHistory(m_db, m_actor).classesDuring(learners, term, academicYear);
    if (!held.ok()) return failedAs<ReportCardBatch>(held);
    ReportCardBatch batch;
    QList<ReportCardData> cards;
    QList<int> ids;
    for (const StudentRecord &learner : learners) {
        // A learner without an entry gets a default PeriodClass, so their class now decides, as in
        // the single check.
        const PeriodClass then = held.value().value(learner.id);
        if (refusalFor(learner, scope, then) != ReportCardRefusal::None) {
            ++batch.refused;
            continue;
        }
        cards.append({learner, {}, then});
        ids.append(learner.id);
    }
    // One read covers the marks of all learners who passed, in place of one read per learner. It
    // is not const so that its hash can be moved out below.
    Fetched<QHash<int, QList<AssessmentRecord>>> read =
        AssessmentStore(m_db, m_actor).fetchTermAssessments(ids, term, academicYear);
    if (!read.ok()) return failedAs<ReportCardBatch>(read);
    QHash<int, QList<AssessmentRecord>> marks = std::move(read).value();
    batch.cards.reserve(cards.size());
    for (ReportCardData &card : cards) {
        // take() moves the marks out of the hash instead of copying them, so each learner should
        // be given once.
        card.assessments = marks.take(card.learner.id);
        // These learners count in refused as well as being listed, so the two figures must not be
        // added up. Of 30 learners with 2 fee-locked and 1 without marks, refused is 3,
        // withoutMarks holds 1 and cards holds 27.
        if (card.assessments.isEmpty()) {
            ++batch.refused;
            batch.withoutMarks.append(card.learner);
            continue;
        }
        batch.cards.append(std::move(card));
    }
    return Fetched<ReportCardBatch>::rows(std::move(batch));
}

Fetched<PeriodClass> ReportCardStore::periodClassOf(const StudentRecord &learner, const QString &term,
                                                    const QString &academicYear) const {
    // Uses the same lookup as the cards, with a list of one, so a page shows the class the card
    // will name. No entry gives a default PeriodClass.
    const Fetched<QHash<int, PeriodClass>> held =
        ClassHistory(m_db, m_actor).classesDuring({learner}, term, academicYear);
    if (!held.ok()) return failedAs<PeriodClass>(held);
    return Fetched<PeriodClass>::rows(held.value().value(learner.id));
}

Fetched<ClassRecord> ReportCardStore::classRecordOf(const StudentRecord &learner) const {
    return ClassHistory(m_db, m_actor).classRecordOf(learner);
}

} // namespace quellora
