#include "services/timetable/SmartTimetableEngine.h"

namespace quellora {

SmartTimetableEngine *SmartTimetableEngine::instance() {
    static SmartTimetableEngine *engine = new SmartTimetableEngine;
    return engine;
}

QList<TeacherLiveStatus> SmartTimetableEngine::liveTeacherStatuses() const {
    return {};
}

} // namespace quellora
