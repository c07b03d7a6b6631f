target_sources(quellora_ui PRIVATE
    pages/dashboards/AcademicDiagnosticsPage.h
    pages/dashboards/AcademicDiagnosticsPage.cpp
    pages/dashboards/ChartGeometry.h
    pages/dashboards/ChartGeometry.cpp
    pages/dashboards/DashboardPage.h
    pages/dashboards/DashboardPage.cpp
    pages/dashboards/DashboardViews.h
    pages/dashboards/DashboardViews.cpp
    pages/dashboards/FacultyTelemetryPage.h
    pages/dashboards/FacultyTelemetryPage.cpp
    pages/dashboards/GpuAnalyticsWidget.h
    pages/dashboards/GpuAnalyticsWidget.cpp)
