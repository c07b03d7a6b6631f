#pragma once

// Fee reminder notices: slips a learner takes home, two to four to an A4 portrait sheet with cut
// lines between them, each with the balance, how to pay and by when.

#include "core/learners/LearnerRecords.h"

#include <QList>
#include <QRectF>
#include <QString>

#include <functional>

class QPainter;

namespace quellora {

// The notices per sheet a request gives: held to 2..4.
int feeNoticesPerSheet(int requested);
// How many sheets learners notices take at the requested count per sheet.
int feeNoticeSheetCount(qsizetype learners, int requestedPerSheet);

// One sheet: the first notices-per-sheet learners of the list, each in its slot. The remark is
// carried with the run but has no place on the slip.
void paintFeeNotice(QPainter *painter, const QRectF &target, const QList<StudentRecord> &learners,
                    int noticesPerSheet, const QString &termLabel, const QString &dueDate,
                    const QString &paymentChannels, const QString &remark);

// Every sheet of the run onto page (device pixels), calling newPage between sheets; stops when
// newPage answers false.
void paintFeeNoticeSheets(QPainter &painter, const QRectF &page, const QList<StudentRecord> &learners,
                          int noticesPerSheet, const QString &termLabel, const QString &dueDate,
                          const QString &paymentChannels, const QString &remark,
                          const std::function<bool()> &newPage);

// Refuses an empty list without creating a file ("No student records provided for fee notices.").
bool writeFeeNoticesPdf(const QList<StudentRecord> &learners, int noticesPerSheet, const QString &termLabel,
                        const QString &dueDate, const QString &paymentChannels, const QString &remark,
                        const QString &path, QString *error = nullptr);

} // namespace quellora
