target_sources(quellora_documents PRIVATE
    latex/LatexCompiler.h
    latex/LatexCompiler.cpp
    latex/LatexTemplate.h
    latex/LatexTemplate.cpp
    latex/LatexSources.h
    latex/ReportCardLatex.cpp
    latex/IdCardAndReceiptLatex.cpp
    latex/ExamPaperLatex.cpp)
