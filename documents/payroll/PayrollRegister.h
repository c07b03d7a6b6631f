#pragma once

// The monthly payroll register: the payslips of one period in a landscape table, 22 to a page,
// each page with its own totals row and "Page N of M".

#include "core/payroll/PayrollRecords.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

namespace quellora {

inline constexpr int kPayrollRegisterRowsPerPage = 22;

// How many pages rows payslips take; none for none.
int payrollRegisterPageCount(qsizetype rows);

// One page: its rows (at most a page's worth), the period as given, its number from 1 and the
// count of pages.
void paintPayrollRegisterPage(QPainter *painter, const QRectF &target, const QList<PayslipRecord> &rows,
                              const QString &period, int pageNumber, int pageCount);

// Every page of the register in list order onto page (device pixels), calling newPage between
// pages; stops when newPage answers false. Paints nothing for an empty list.
void paintPayrollRegisterPages(QPainter &painter, const QRectF &page, const QList<PayslipRecord> &payslips,
                               const QString &period, const std::function<bool()> &newPage);

// Refuses an empty list without creating a file ("No payroll records generated for <period>.").
bool writePayrollRegisterPdf(const QList<PayslipRecord> &payslips, const QString &period, const QString &path,
                             QString *error = nullptr);

} // namespace quellora
