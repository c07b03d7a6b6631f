#pragma once

// What the welfare readers share when they build their records.

#include "core/database/SqlQuery.h"

namespace quellora::welfare {

// Every welfare list names its learner by the same students columns, selected as
// "s.id AS student_id, s.admission_no, s.full_name, s.grade_level".
template <typename Record> void readLearnerColumns(const SqlQuery &q, Record &r) {
    r.student_id = q.integer("student_id");
    r.admission_no = q.text("admission_no");
    r.student_name = q.text("full_name");
    r.grade_level = q.text("grade_level");
}

} // namespace quellora::welfare
