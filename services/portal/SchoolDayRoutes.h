#pragma once

namespace quellora {

// The routes staff use through the school day from a phone: attendance marks, gate-pass
// returns, punches, the timetable and the duty roster.
void installSchoolDayRoutes();

} // namespace quellora
