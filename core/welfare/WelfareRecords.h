#pragma once

#include "core/database/RecordPage.h"
#include "core/util/Money.h"
#include "core/util/Words.h"

#include <QString>
#include <QStringList>

namespace quellora {

// One boarding house (table dormitories). occupied is counted by the list reader from the
// allocations and never stored.
struct DormitoryRecord {
    int id = 0;
    QString house_name;
    QString gender;
    int bed_capacity = 40;
    // The beds held by the learners the reader reaches (a teacher's own classes').
    int occupied = 0;
    // Whether occupied counts every boarder of the house; not for a reader held to some learners,
    // for whom the house's free beds are not known from what they see.
    bool occupied_whole = true;
    QString matron_patron;
    int house_points = 0;
    QString notes;
};

// The bed a learner holds (dorm_allocations), with the learner and the house joined in.
struct DormAllocationRecord {
    int id = 0;
    int student_id = 0;
    QString admission_no;
    QString student_name;
    QString grade_level;
    int dormitory_id = 0;
    QString house_name;
    QString cubicle;
    QString bed_no;
    QString assigned_at;
};

// One bus route (transport_routes). riders is the count of active riders, from the list
// reader only.
struct TransportRouteRecord {
    int id = 0;
    QString route_name;
    QString vehicle_reg;
    QString driver_name;
    QString driver_phone;
    QString pickup_zones;
    Money term_fee;
    QString insurance_expiry;
    QString inspection_expiry;
    QString status = QStringLiteral("Active");
    int riders = 0;
};

// The route a learner rides (transport_allocations), with the learner and the route joined in.
struct TransportAllocationRecord {
    int id = 0;
    int student_id = 0;
    QString admission_no;
    QString student_name;
    QString grade_level;
    int route_id = 0;
    QString route_name;
    QString trip_mode = QStringLiteral("Both Ways");
    QString stop_point;
    bool active = true;
};

// The welfare registers keep only the learner's id; admission number, name and grade are
// joined in by the readers.
struct SickbayVisitRecord {
    int id = 0;
    int student_id = 0;
    QString admission_no;
    QString student_name;
    QString grade_level;
    QString visit_date;
    QString symptoms;
    QString diagnosis;
    QString treatment_given;
    bool referred_hospital = false;
    bool parent_notified = false;
    QString recorded_by;
    QString status = QStringLiteral("Treated");
};

// A page of the sickbay log with the counts its summary gives over every visit that passes the
// search, not only those of the page.
struct SickbayVisitPage : RecordPage<SickbayVisitRecord> {
    // Visits dated today.
    int today = 0;
    // Visits referred to a hospital.
    int referred = 0;
};

struct DisciplineCaseRecord {
    int id = 0;
    int student_id = 0;
    QString admission_no;
    QString student_name;
    QString grade_level;
    QString incident_date;
    QString category;
    QString severity = QStringLiteral("Minor");
    QString description;
    QString action_taken;
    bool parent_summoned = false;
    QString status = QStringLiteral("Open");
    QString recorded_by;
};

// The statuses a discipline case moves through, in the order the desk offers them; a new case
// is "Open" and "Resolved" is the only closed one.
inline const QStringList &disciplineCaseStatuses() {
    static const QStringList statuses{QStringLiteral("Open"), QStringLiteral("Under Review"),
                                      QStringLiteral("Suspended"), QStringLiteral("Resolved")};
    return statuses;
}
// The same statuses as a table of words, for a status that arrives typed.
inline const WordTable &disciplineCaseStatusWords() {
    static const WordTable words(disciplineCaseStatuses());
    return words;
}

// A page of the discipline register with the count of its open cases (any status but
// "Resolved") over every case that passes the status filter.
struct DisciplineCasePage : RecordPage<DisciplineCaseRecord> {
    int active = 0;
};

struct CertificateCollectionRecord {
    int id = 0;
    int student_id = 0;
    QString admission_no;
    QString student_name;
    QString grade_level;
    QString cert_type;
    QString cert_serial_no;
    QString collected_by;
    QString collector_id_no;
    QString collection_date;
    QString issued_by;
};

// A co-curricular club or team; members counts its memberships of every term (list reader only).
struct ClubRecord {
    int id = 0;
    QString club_name;
    QString category;
    QString patron_name;
    QString meeting_day;
    int members = 0;
};

struct ClubMembershipRecord {
    int id = 0;
    int club_id = 0;
    QString club_name;
    int student_id = 0;
    QString admission_no;
    QString student_name;
    QString grade_level;
    QString role_in_club;
    QString achievement;
    QString term;
    QString academic_year;
};

// One entry of the school's asset register, keyed by its tag.
struct SchoolAssetRecord {
    int id = 0;
    QString asset_tag;
    QString asset_name;
    QString category;
    QString serial_or_reg_no;
    QString location;
    QString acquisition_date;
    Money purchase_value;
    QString condition_status;
    QString custodian;
    QString notes;
};

// A page of the asset register with the value of every asset that passes the category filter,
// not only those of the page.
struct SchoolAssetPage : RecordPage<SchoolAssetRecord> {
    Money valuation;
};

// One deposit into or withdrawal from a learner's pocket-money wallet. The wallet's balance
// is never stored: it is summed from these rows.
struct PocketMoneyTxRecord {
    int id = 0;
    QString receipt_no;
    int student_id = 0;
    QString admission_no;
    QString student_name;
    QString grade_level;
    QString tx_type;
    Money amount;
    QString payment_mode;
    QString ref_code;
    QString description;
    QString tx_date;
    QString recorded_by;
};

struct PocketMoneyBalanceRecord {
    int student_id = 0;
    QString admission_no;
    QString student_name;
    QString grade_level;
    QString boarding_status;
    Money deposits;
    Money withdrawals;
    Money balance;
};

} // namespace quellora
