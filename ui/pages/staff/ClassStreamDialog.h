#pragma once

#include "core/academics/AcademicRecords.h"

#include <optional>

class QWidget;

namespace quellora::staff {

// Runs the form that adds a class stream (a record with id below 1) or edits one. The stream is
// saved before the form closes: a missing grade or stream name, or a save the database refuses,
// says why over the form and keeps it open with what was typed. The stream as saved, or nothing
// when the form was cancelled.
std::optional<ClassStreamRecord> editClassStream(QWidget *parent, const ClassStreamRecord &record);

} // namespace quellora::staff
