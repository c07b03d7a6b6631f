#pragma once

#include <QSqlDatabase>

namespace quellora {

// The demonstration school's reference tables. Each seeder fills its table only while the table
// is empty and opens no transaction of its own, so the demo school seed runs them inside its
// own; a failed row is left out and the others still go in.

// Store items, then expense vouchers, each table on its own.
void seedDemoFinance(const QSqlDatabase &db);
void seedDemoClassStreams(const QSqlDatabase &db);
void seedDemoSubjects(const QSqlDatabase &db);
void seedDemoGatePasses(const QSqlDatabase &db);

} // namespace quellora
