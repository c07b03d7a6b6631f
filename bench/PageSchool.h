#pragma once

// The start every page bench on the five-year school shares.

#include "bench/DashboardSchool.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>

#include <array>

namespace quellora::bench {

// A page bench's start: the offscreen application in the light theme with the window's fonts,
// the principal signed in and the five-year school seeded into path, which stays open. False,
// with a note, when the school cannot be made.
inline bool openLargePageSchool(Report &report, const QString &path) {
    nameBenchApplication();
    loadApplicationFonts();
    applyLightTheme(qApp);
    DatabaseManager *dbm = DatabaseManager::instance();
    dbm->setCurrentUser(benchPrincipal());
    struct School {
        Shape shape;
    };
    std::array<School, 1> schools = {School{kLarge}};
    return fillSchools(report, schools, [&](const School &school) {
        return dbm->openDatabase(path) && seedSchool(school.shape);
    });
}

} // namespace quellora::bench
