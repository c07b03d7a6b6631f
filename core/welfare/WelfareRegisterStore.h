#pragma once

#include "core/database/DataStore.h"
#include "core/welfare/WelfareRecords.h"

#include <QList>

namespace quellora {

// Three logs of events about learners: sickbay visits, discipline cases and the hand-over of
// certificates. Each recording writes its row and its audit entry together.
class WelfareRegisterStore : public DataStore {
public:
    WelfareRegisterStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    // visitId, when given, receives the id of the visit stored.
    bool recordSickbayVisit(const SickbayVisitRecord &record, QString *error = nullptr,
                            int *visitId = nullptr);
    // The guardian was told of a stored visit. No audit entry: the visit's own entry stands.
    bool markSickbayParentNotified(int visitId, QString *error = nullptr);
    bool recordDisciplineCase(const DisciplineCaseRecord &record, QString *error = nullptr);
    // An empty action keeps the stored one; the status is stored as given, even empty. An id
    // that names no case is no failure (found tells it apart) and changes nothing. A teacher
    // changes only the cases of their own classes' learners.
    bool updateDisciplineStatus(int caseId, const QString &status, const QString &actionTaken,
                                QString *error = nullptr, bool *found = nullptr);
    bool recordCertificateCollection(const CertificateCollectionRecord &record, QString *error = nullptr);

    // Newest first, at most 200; a learner id of 0 or less lists every learner's.
    Fetched<QList<SickbayVisitRecord>> fetchSickbayVisits(int studentId) const;
    Fetched<QList<DisciplineCaseRecord>> fetchDisciplineRecords(int studentId) const;
    Fetched<QList<CertificateCollectionRecord>> fetchCertificateCollections(int studentId) const;

    // The whole sickbay log a page at a time, newest first: the visits whose learner's name or
    // admission number, symptoms, diagnosis or treatment contain the search without regard to
    // case (every visit when it is blank), with the summary's counts over all of them.
    Fetched<SickbayVisitPage> fetchSickbayVisitPage(const QString &search, PageWindow window) const;
    // The whole discipline register a page at a time, newest first: the cases whose status is
    // exactly the one given (every case when it is empty).
    Fetched<DisciplineCasePage> fetchDisciplineCasePage(const QString &status, PageWindow window) const;
};

} // namespace quellora
