#pragma once

#include "core/database/AcademicRecords.h"

#include <QWidget>

namespace quellora {

// The learner register: admissions, profiles, streams and pathways.
class StudentsPage : public QWidget {
    Q_OBJECT

public:
    explicit StudentsPage(QWidget *parent = nullptr);

    // Opens the learner profile form on the record; a default record enrols a new learner.
    void openStudentProfileDialog(const quellora::StudentRecord &record);

public slots:
    // Reloads what the page shows; the main window calls it each time the page is shown.
    void refreshTable();

signals:
    // Asks the main window for the classes and streams of the staff page.
    void requestOpenClasses();
};

} // namespace quellora
