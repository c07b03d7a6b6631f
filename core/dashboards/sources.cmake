target_sources(quellora_core PRIVATE
    dashboards/DashboardSummary.h
    dashboards/DashboardStore.h
    dashboards/DashboardStore.cpp)
