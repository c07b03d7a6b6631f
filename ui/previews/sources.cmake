# The print previews of the painted documents; the painting itself lives in documents/.
target_sources(quellora_ui PRIVATE
    previews/DocumentPreview.h
    previews/DocumentPreview.cpp
    previews/FeeReceiptPreview.h
    previews/FeeReceiptPreview.cpp
    previews/LearnerDocumentPreviews.h
    previews/LearnerDocumentPreviews.cpp
    previews/PaymentVoucherPreview.h
    previews/PaymentVoucherPreview.cpp)
target_sources(quellora_ui PRIVATE
    previews/PayrollPreviews.h
    previews/PayrollPreviews.cpp)
target_sources(quellora_ui PRIVATE
    previews/LearnerDocumentPreviews.h
    previews/LearnerDocumentPreviews.cpp)
target_link_libraries(quellora_ui PUBLIC quellora_documents Qt6::PrintSupport)
target_sources(quellora_ui PRIVATE
    previews/GatePassSlipPreview.h
    previews/GatePassSlipPreview.cpp)
target_sources(quellora_ui PRIVATE
    previews/ExamPaperPreview.h
    previews/ExamPaperPreview.cpp
    previews/ExamAnalysisPreview.h
    previews/ExamAnalysisPreview.cpp)
