#include "core/curriculum/LocalizationManager.h"
#include "core/util/Clock.h"
#include "documents/kit/SchoolProfile.h"
#include "documents/latex/LatexCompiler.h"
#include "documents/latex/LatexSources.h"
#include "documents/latex/LatexTemplate.h"

namespace quellora {

namespace {

// The card and the receipt share their colours.
const QString kCardPreamble =
    latex::documentPreamble() + QStringLiteral(R"TEX(\definecolor{navy}{rgb}{0.059,0.090,0.165}
\definecolor{gold}{rgb}{0.851,0.467,0.024}
)TEX");

// The particulars beside the photograph sit in a \parbox: a bare group there would take its line
// breaks for the table's row ends and the card would not compile.
const QString kIdCardTemplate =
    kCardPreamble + QStringLiteral(R"TEX(\definecolor{cardbg}{rgb}{0.973,0.980,0.988}
\setlength{\topmargin}{-10mm}
\setlength{\oddsidemargin}{-5mm}
\setlength{\textwidth}{175mm}
\setlength{\parindent}{0pt}
\pagestyle{empty}
\begin{document}
\textbf{\large\color{navy}%1 — CR-80 STUDENT IDENTITY CARD PROOF (ISO/IEC 7810)}\\[4mm]
\fcolorbox{navy}{cardbg}{\begin{minipage}[t][54mm][t]{85.6mm}
  \colorbox{navy}{\parbox{83.6mm}{\vspace{1mm}\textbf{\footnotesize\color{white}%1}\\
  {\tiny\color{gold}OFFICIAL STUDENT IDENTITY CARD --- %2}\vspace{1mm}}}\\[2mm]
  \begin{tabular}{p{22mm}p{56mm}}
    \fcolorbox{gold}{white}{\parbox[c][26mm][c]{18mm}{\centering\textbf{\color{navy}PHOTO\\SLOT}}} &
    \parbox[t]{56mm}{\textbf{\small\color{navy}%3}\\[1mm]
    {\scriptsize \textbf{ADM:} %4}\\
    {\scriptsize \textbf{UPI:} %5}\\
    {\scriptsize \textbf{CLASS:} %6 (%7)}\\
    {\scriptsize \textbf{MODE:} %8}}
  \end{tabular}
  \vfill
  \colorbox{navy}{\parbox{83.6mm}{\tiny\color{white}%9 \hfill \textbf{\color{gold}VALID: DEC %2}}}
\end{minipage}}
\hspace{4mm}
\fcolorbox{navy}{white}{\begin{minipage}[t][54mm][t]{85.6mm}
  \colorbox{navy}{\parbox{83.6mm}{\centering\vspace{1mm}{\scriptsize\textbf{\color{white}OFFICIAL PROPERTY \& VERIFICATION}}\vspace{1mm}}}\\[2mm]
  {\scriptsize \textbf{Guardian:} %10}\\
  {\scriptsize \textbf{Emergency Tel:} %11}\\
  {\scriptsize \textbf{Institution Tel:} %12}\\[2mm]
  {\tiny This card remains the property of %1. If found, please return to the school administration.}\\[4mm]
  \rule{42mm}{0.2mm} \hfill {\scriptsize \textbf{ID: %4}}\\
  {\tiny Authorized Signatory (%13)}
\end{minipage}}
\end{document}
)TEX");

const QString kFeeReceiptTemplate = kCardPreamble + QStringLiteral(R"TEX(\setlength{\topmargin}{-12mm}
\setlength{\textwidth}{175mm}
\setlength{\oddsidemargin}{-8mm}
\setlength{\parindent}{0pt}
\pagestyle{empty}
\begin{document}
{\color{navy}\rule{\textwidth}{1.2mm}}\\[2mm]
{\Large\textbf{\color{navy}%1}} \hfill {\large\textbf{RECEIPT: %2}}\\
{\footnotesize %3 --- Tel: %4} \hfill {\footnotesize Date: %5}\\[2mm]
{\color{gold}\rule{\textwidth}{0.5mm}}\\[4mm]
\renewcommand{\arraystretch}{1.5}
\begin{tabular}{|l|p{56mm}|l|l|}
\hline
\textbf{Learner Name:} & \textbf{%6} & \textbf{Admission No:} & %7 \\ \hline
\textbf{Grade \& Stream:} & %8 (%9) & \textbf{Payment Mode:} & %10 (%11) \\ \hline
\textbf{Votehead Description:} & %12 & \textbf{Amount Paid:} & \textbf{%16 %13} \\ \hline
\textbf{Posted By:} & %14 & \textbf{Closing Balance:} & \textbf{%16 %15} \\ \hline
\end{tabular}
\end{document}
)TEX");

QString idCardLatex(const StudentRecord &learner) {
    using latex::escapedSetting;
    return latex::fillPlaceholders(
        kIdCardTemplate,
        {
            escapedSetting(QStringLiteral("school_name"), QStringLiteral("Registered School Institution")),
            escapedSetting(QStringLiteral("academic_year"), QString::number(Clock::currentDate().year())),
            latexEscape(learner.full_name.toUpper()),
            latexEscape(learner.admission_no),
            latexEscape(learner.nemis_upi),
            latexEscape(learner.grade_level),
            latexEscape(learner.stream),
            latexEscape(learner.boarding_status),
            mottoLine(escapedSetting(QStringLiteral("school_motto")), QStringLiteral("\\textit{``%1''}")),
            latexEscape(learner.guardian_name),
            latexEscape(learner.guardian_phone),
            escapedSetting(QStringLiteral("school_phone")),
            escapedSetting(QStringLiteral("principal_name"), QStringLiteral("School Principal")),
        });
}

QString feeReceiptLatex(const FeeTransactionRecord &transaction, const StudentRecord &learner) {
    using latex::escapedSetting;
    return latex::fillPlaceholders(
        kFeeReceiptTemplate,
        {
            escapedSetting(QStringLiteral("school_name"), QStringLiteral("Registered School Institution")),
            latexEscape(transaction.receipt_no),
            escapedSetting(QStringLiteral("school_address")),
            escapedSetting(QStringLiteral("school_phone")),
            latexEscape(transaction.tx_date),
            latexEscape(learner.full_name),
            latexEscape(learner.admission_no),
            latexEscape(learner.grade_level),
            latexEscape(learner.stream),
            latexEscape(transaction.payment_method),
            latexEscape(transaction.reference_code),
            latexEscape(transaction.votehead),
            transaction.amount.toFixed(2),
            latexEscape(transaction.recorded_by),
            learner.balance.toFixed(2),
            latexEscape(LocalizationManager::instance()->currencyCode()),
        });
}

} // namespace

Fetched<QString> buildIdCardLatex(const StudentRecord &learner) {
    return latex::withSchoolProfile([&] { return idCardLatex(learner); });
}

Fetched<QString> buildFeeReceiptLatex(const FeeTransactionRecord &transaction, const StudentRecord &learner) {
    return latex::withSchoolProfile([&] { return feeReceiptLatex(transaction, learner); });
}

} // namespace quellora
