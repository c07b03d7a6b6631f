#pragma once

// What the boarding and welfare tests share: the finance fixture's school on a pinned day,
// with learners through the register's writer, and a look at the rows as stored.

#include "../finance/FinanceFixture.h"

namespace quellora::test {

inline QSqlDatabase schoolDb() {
    return DatabaseManager::instance()->database();
}

inline int rowCount(const QString &table) {
    return scalar(schoolDb(), QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt();
}

inline bool setBoarding(int studentId, const QString &status = QStringLiteral("Boarding")) {
    return exec(schoolDb(), QStringLiteral("UPDATE students SET boarding_status = '%1' WHERE id = %2")
                                .arg(status)
                                .arg(studentId));
}

} // namespace quellora::test
