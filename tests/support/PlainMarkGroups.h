#pragma once

// A marks list grouped the plain way, mark by mark, as the figures a cohort analysis reads from
// the database's grouping must come out: the yardstick the grouped read is held to.

#include "core/academics/AcademicRecords.h"
#include "core/academics/AssessmentStore.h"
#include "core/learners/LearnerRecords.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <algorithm>
#include <map>
#include <utility>

namespace quellora::test {

// Each run of one learner's marks in one subject, in the list's order (admission number,
// subject, mark), added up mark by mark under the curriculum of its first mark, of the marks of
// one sitting only the newest (keepNewestOfEachSitting); each subject's
// scores counted, subjects in the order of their bytes as the database orders texts. Only the
// marks of the learners given are kept, and those learners with a mark are the groups' learners.
inline MarkGroups plainMarkGroups(QList<AssessmentRecord> marks, const QList<StudentRecord> &learners) {
    keepNewestOfEachSitting(marks);
    QHash<int, StudentRecord> reached;
    for (const StudentRecord &learner : learners)
        reached.insert(learner.id, learner);
    MarkGroups grouped;
    std::map<std::pair<QByteArray, double>, std::pair<QString, int>> scores;
    QList<MarkGroup> &groups = grouped.groups;
    for (const AssessmentRecord &mark : marks) {
        const auto learner = reached.constFind(mark.student_id);
        if (learner == reached.constEnd()) continue;
        grouped.learners.insert(mark.student_id, {learner->id, learner->admission_no, learner->full_name,
                                                  learner->gender, learner->grade_level, learner->stream});
        if (groups.isEmpty() || groups.last().student_id != mark.student_id ||
            groups.last().subject != mark.subject) {
            MarkGroup group;
            group.student_id = mark.student_id;
            group.subject = mark.subject;
            group.curriculum_id = mark.curriculum_id;
            group.highest = mark.score;
            group.lowest = mark.score;
            groups.append(group);
        }
        MarkGroup &group = groups.last();
        ++group.marks;
        group.total += mark.score;
        group.highest = std::max(group.highest, mark.score);
        group.lowest = std::min(group.lowest, mark.score);
        group.points += mark.points;
        std::pair<QString, int> &counted = scores[{mark.subject.toUtf8(), mark.score}];
        counted.first = mark.subject;
        ++counted.second;
    }
    for (const auto &[key, counted] : scores)
        grouped.scores.append({counted.first, key.second, counted.second});
    return grouped;
}

} // namespace quellora::test
