target_sources(quellora_services PRIVATE
    feedback/FeedbackService.h
    feedback/FeedbackService.cpp)
