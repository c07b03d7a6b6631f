#pragma once

// A learner's examination permit and clearance card on one A4 portrait page: the candidate, the
// fee clearance the balance earns, and up to nine papers of the learner's curriculum to sign off.

#include "core/database/Fetched.h"
#include "core/learners/LearnerRecords.h"

#include <QRectF>
#include <QString>
#include <QStringList>

class QPainter;

namespace quellora {

inline constexpr int kExamPermitMaxPapers = 9;

// "QUELLORA|EXAMCARD|<admission no>|<NEMIS code setting>|CLEARED", in both clearance states.
QString examPermitPayload(const StudentRecord &learner);
// The papers the permit lists: the active subjects of the learner's curriculum in their order,
// else its learning areas, at most nine either way; a catalogue that could not be read is a
// failure, never the learning areas in its place.
Fetched<QStringList> examPermitPapers(const StudentRecord &learner);
// A balance of at most one cent clears the learner for every paper.
bool examPermitFullyCleared(const StudentRecord &learner);

// An empty title prints "<year> <term> Official Examinations" from the settings; an empty desk
// number prints "DESK-" and the learner's id. Papers that could not be read print as such.
void paintExamPermit(QPainter *painter, const QRectF &target, const StudentRecord &learner,
                     const QString &examinationTitle, const QString &deskNumber);

// Refused, writing nothing, when the papers could not be read.
bool writeExamPermitPdf(const StudentRecord &learner, const QString &examinationTitle,
                        const QString &deskNumber, const QString &path, QString *error = nullptr);

} // namespace quellora
