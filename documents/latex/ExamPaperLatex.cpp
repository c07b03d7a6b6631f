#include "documents/kit/SchoolProfile.h"
#include "documents/latex/LatexCompiler.h"
#include "documents/latex/LatexSources.h"
#include "documents/latex/LatexTemplate.h"

namespace quellora {

namespace {

const QString kExamPaperTemplate =
    latex::documentPreamble() + QStringLiteral(R"TEX(\definecolor{navy}{rgb}{0.118,0.227,0.541}
\definecolor{gold}{rgb}{0.851,0.467,0.024}
\definecolor{teal}{rgb}{0.020,0.588,0.412}
\definecolor{slate}{rgb}{0.961,0.973,0.988}
\definecolor{gray}{rgb}{0.60,0.65,0.72}
\setlength{\topmargin}{-18mm}
\setlength{\textheight}{262mm}
\setlength{\textwidth}{180mm}
\setlength{\oddsidemargin}{-10mm}
\setlength{\parindent}{0pt}
\pagestyle{empty}
\begin{document}
{\color{navy}\rule{\textwidth}{1.2mm}}\\[2mm]
\begin{tabular}{p{122mm}r}
  {\LARGE \textbf{\color{navy}%1}} & \textbf{CODE: %2} \\
  {\small %3} & {\small Time: %4} \\
  {\textbf{\color{navy}%5 --- %6 (%7)}} & {\textbf{Max Marks: %8}} \\
\end{tabular}\\[2mm]
{\color{gold}\rule{\textwidth}{0.5mm}}\\[2mm]
%9
%10
\vfill
{\color{navy}\rule{\textwidth}{0.5mm}}\\[1mm]
\centering{\scriptsize OFFICIAL KNEC / KICD CBC EXAMINATION PAPER --- %1 --- %2 --- SETTER: %11}
\end{document}
)TEX");

const QString kSchemeBlock = QStringLiteral(
    R"TEX(\begin{center}\fcolorbox{teal}{slate}{\parbox{0.96\textwidth}{\centering\textbf{\color{teal}CONFIDENTIAL OFFICIAL MARKING SCHEME \& RUBRIC SCORING GUIDE}}}\end{center})TEX");

const QString kCandidateBlock = QStringLiteral(R"TEX(\renewcommand{\arraystretch}{1.35}
\begin{tabular}{|p{86mm}|p{86mm}|}
\hline
\textbf{CANDIDATE NAME:} \dotfill & \textbf{ADMISSION NO:} \dotfill \\ \hline
\textbf{NEMIS UPI:} \dotfill & \textbf{STREAM \& DATE:} \dotfill \\ \hline
\end{tabular}\\[2mm]
\fcolorbox{navy}{slate}{\parbox{0.98\textwidth}{\footnotesize \textbf{INSTRUCTIONS TO CANDIDATES:} Answer ALL questions in the spaces provided. Show all working clearly.}}\\[2mm])TEX");

const QString kSectionPiece = QStringLiteral("\n\\vspace{3mm}\\noindent\\colorbox{navy}{\\parbox{0."
                                             "98\\textwidth}{\\textbf{\\color{white}%1}}}\\\\[2mm]\n");
const QString kQuestionPiece =
    QStringLiteral("\\noindent\\textbf{Q%1.} %2 \\hfill \\textbf{[%3 Marks]}\\\\[1.5mm]\n");
const QString kSchemePiece = QStringLiteral("\\noindent\\fcolorbox{teal}{slate}{\\parbox{0.96\\textwidth}{"
                                            "\\footnotesize\\textbf{\\color{teal}Marking "
                                            "Scheme (%1):} %2}}\\\\[3mm]\n");
const QString kAnswerLinePiece = QStringLiteral("\\noindent\\textcolor{gray}{\\dotfill}\\\\[2.5mm]\n");
const QString kAnswerSpaceEnd = QStringLiteral("\\vspace{1mm}\n");

QString examLatex(const ExamPaper &paper, bool markingSchemeMode) {
    QString body;
    QString section;
    for (const ExamQuestion &question : paper.questions) {
        if (question.section != section) {
            section = question.section;
            body += latex::fillPlaceholders(kSectionPiece, {latexEscape(section)});
        }
        body += latex::fillPlaceholders(kQuestionPiece, {QString::number(question.questionNo),
                                                         latexEscape(question.questionText),
                                                         QString::number(question.marks)});
        if (markingSchemeMode) {
            body += latex::fillPlaceholders(
                kSchemePiece, {latexEscape(question.strandTopic), latexEscape(question.markingScheme)});
        } else {
            body += kAnswerLinePiece.repeated(qBound(2, question.answerLines, 4));
            body += kAnswerSpaceEnd;
        }
    }
    return latex::fillPlaceholders(
        kExamPaperTemplate,
        {latex::escapedSetting(QStringLiteral("school_name"),
                               QStringLiteral("Registered School Institution")),
         latexEscape(paper.paperCode),
         mottoLine(latex::escapedSetting(QStringLiteral("school_motto")),
                   QStringLiteral("\\textit{\\color{gold}Motto: ``%1''}")),
         latexEscape(paper.duration), latexEscape(paper.title), latexEscape(paper.subject),
         latexEscape(paper.gradeLevel), QString::number(paper.totalMarks()),
         markingSchemeMode ? kSchemeBlock : kCandidateBlock, body, latexEscape(paper.examinerName)});
}

} // namespace

Fetched<QString> exportExamLatex(const ExamPaper &paper, bool markingSchemeMode) {
    return latex::withSchoolProfile([&] { return examLatex(paper, markingSchemeMode); });
}

} // namespace quellora
