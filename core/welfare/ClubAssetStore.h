#pragma once

#include "core/database/DataStore.h"
#include "core/welfare/WelfareRecords.h"

#include <QList>

namespace quellora {

// The co-curricular clubs with their members per term, and the school's tagged asset register.
// Only saving an asset writes an audit entry.
class ClubAssetStore : public DataStore {
public:
    ClubAssetStore(QSqlDatabase db, UserRecord actor) : DataStore(std::move(db), std::move(actor)) {}

    bool saveClub(const ClubRecord &record, QString *error = nullptr);
    // Into the term and year of the settings; enrolling again in the same term replaces the
    // membership (a new row) with the new role and achievement.
    bool addClubMembership(int studentId, int clubId, const QString &role, const QString &achievement,
                           QString *error = nullptr);
    // A new club (club.id < 1) made and the learner enrolled in it as addClubMembership does, in
    // one transaction: the period is read before anything is stored, so an enrolment refused or
    // failed leaves no club behind to be "already" there on the next try. A studentId below 1
    // makes the club alone. The new club's id in clubId.
    bool addClubWithMember(const ClubRecord &club, int studentId, const QString &role,
                           const QString &achievement, int *clubId, QString *error = nullptr);
    // By club name, each with its memberships of every term of the learners the actor reaches
    // (LearnerReach).
    Fetched<QList<ClubRecord>> fetchClubs() const;
    // Newest first, at most 300; an id of 0 or less does not narrow.
    Fetched<QList<ClubMembershipRecord>> fetchClubMemberships(int clubId, int studentId) const;

    // An empty tag is made from the clock: "BOM-" and the seconds since 1970 modulo 1,000,000.
    bool saveSchoolAsset(const SchoolAssetRecord &record, QString *error = nullptr);
    bool deleteSchoolAsset(int id, QString *error = nullptr);
    // By tag; an empty category or "All Categories" lists every asset.
    Fetched<QList<SchoolAssetRecord>> fetchAssets(const QString &category) const;
    // One page of the same, with how many assets and what value the whole list holds.
    Fetched<SchoolAssetPage> fetchAssetPage(const QString &category, PageWindow window) const;

private:
    // The club written, new or changed; a new club's id in newId when that is given.
    bool writeClub(const ClubRecord &record, qint64 *newId, QString *error);
    // The membership written under a period already read.
    bool writeMembership(int studentId, int clubId, const QString &role, const QString &achievement,
                         const QString &term, const QString &year, QString *error);
};

// The tag made for an asset saved without one at that instant.
QString madeAssetTag(const QDateTime &instant);

} // namespace quellora
