#pragma once

// The school the portal benches serve: a year of a 2,000-learner school (120 staff, 600
// lessons, 60,000 marks, a year of register marks, 20,000 ledger rows and four earlier years of
// ledger, 300 gate passes and 40 registered devices), seeded into the database open at the time
// with SchoolSeeder; or another shape with the same passes and devices.

#include "bench/DashboardSchool.h"

namespace quellora::bench {

inline const Shape kPortalSchool{
    QStringLiteral("portal school"), 2000, 0, 120, 15, 40, 60000, 190, 20000, 50, 2000};

inline bool seedPortalSchool(const Shape &shape = kPortalSchool) {
    if (!seedSchool(shape)) return false;
    QSqlQuery query(DatabaseManager::instance()->database());
    // The dashboard school holds 30 passes; the rest of the year's come on top, most of them back.
    return run(query, QStringLiteral(
                          "INSERT INTO gate_passes (student_id, admission_no, student_name, grade_level, "
                          "stream, pass_type, reason, authorized_by, departure_time, "
                          "expected_return_time, status, created_at) SELECT id, admission_no, full_name, "
                          "grade_level, stream, 'Home', 'Weekend exeat', 'Deputy', '2026-02-27 16:00', "
                          "'2026-03-01 17:00', CASE WHEN id % 9 = 0 THEN 'ACTIVE' ELSE 'RETURNED' END, '' "
                          "FROM students WHERE id > 30 AND id <= 300")) &&
           run(query, QStringLiteral("DELETE FROM hardware_devices")) &&
           run(query, QStringLiteral(
                          "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40) "
                          "INSERT INTO hardware_devices (device_uid, name, category, transport, endpoint, "
                          "is_default, status, last_seen) SELECT 'bench-' || i, 'Device ' || i, CASE i % 4 "
                          "WHEN 0 THEN 'PRINTER' WHEN 1 THEN 'BIOMETRIC' WHEN 2 THEN 'SCANNER' ELSE "
                          "'CAMERA' END, 'TCP', '10.0.1.' || i || ':9100', i = 1, 'Online', '' FROM n"));
}

} // namespace quellora::bench
