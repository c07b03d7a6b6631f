#include "core/academics/ClassRanking.h"
#include "core/curriculum/CbcRubric.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/util/Clock.h"
#include "documents/latex/LatexCompiler.h"
#include "documents/latex/LatexSources.h"
#include "documents/latex/LatexTemplate.h"

#include <QHash>

#include <cmath>

namespace quellora {

namespace {

const QString kReportCardTemplate =
    latex::documentPreamble() +
    QStringLiteral(R"TEX(\newcommand{\rl}[2]{\begin{minipage}[t]{#1}\raggedright #2\end{minipage}}
\definecolor{navy}{rgb}{0.118,0.227,0.541}
\definecolor{gold}{rgb}{0.851,0.467,0.024}
\definecolor{teal}{rgb}{0.059,0.463,0.431}
\definecolor{slate}{rgb}{0.961,0.973,0.988}
\definecolor{bartrack}{rgb}{0.886,0.910,0.941}
\definecolor{cbcee1}{rgb}{0.020,0.588,0.412}
\definecolor{cbcee2}{rgb}{0.063,0.725,0.506}
\definecolor{cbcme1}{rgb}{0.008,0.518,0.780}
\definecolor{cbcme2}{rgb}{0.055,0.647,0.914}
\definecolor{cbcae1}{rgb}{0.851,0.467,0.024}
\definecolor{cbcae2}{rgb}{0.961,0.620,0.043}
\definecolor{cbcbe1}{rgb}{0.863,0.149,0.149}
\definecolor{cbcbe2}{rgb}{0.600,0.106,0.106}
\setlength{\topmargin}{-22mm}
\setlength{\textheight}{274mm}
\setlength{\textwidth}{182mm}
\setlength{\oddsidemargin}{-11mm}
\setlength{\parindent}{0pt}
\pagestyle{empty}
\usepackage{graphicx}
\newsavebox{\cardbody}
\newlength{\cardroom}
\begin{document}
\begin{lrbox}{\cardbody}\begin{minipage}[b]{\textwidth}
{\color{navy}\rule{\textwidth}{1.0mm}}\\[1.5mm]
\begin{tabular}{p{120mm}r}
  {\LARGE \textbf{\color{navy}%1}} & \textbf{%2} \\
  {\small \textit{\color{gold}%3}} & {\small Session: %4 (%5)} \\
  {\footnotesize %6 --- Tel: %7} & {\footnotesize Generated: %8} \\
\end{tabular}\\[1.5mm]
{\color{gold}\rule{\textwidth}{0.4mm}}\\[2mm]
\begin{center}
  \fcolorbox{navy}{slate}{\parbox{0.96\textwidth}{\centering\vspace{1mm}\textbf{\large\color{navy}%23 OFFICIAL REPORT CARD}\vspace{1mm}}}
\end{center}
\vspace{1.5mm}
\renewcommand{\arraystretch}{1.15}
\begin{tabular}{|l|l|l|l|}
\hline
\rl{28mm}{\textbf{Learner Name:}} & \rl{50mm}{\textbf{%9}} & \rl{38mm}{\textbf{Admission No:}} & \rl{36mm}{\textbf{%10}} \\ \hline
\rl{28mm}{\textbf{Grade \& Stream:}} & \rl{50mm}{%11} & \rl{38mm}{\textbf{%24:}} & \rl{36mm}{%13} \\ \hline
\rl{28mm}{\textbf{Pathway:}} & \rl{50mm}{\small %14} & \rl{38mm}{\textbf{Mean Achievement:}} & \rl{36mm}{\textbf{\color{teal}%15 (%16\%)}} \\ \hline
\end{tabular}
\vspace{2.5mm}

\textbf{\color{navy}I. SUBJECTS \& LEARNING AREAS ASSESSMENT}\\[1mm]
\renewcommand{\arraystretch}{1.18}
\begin{tabular}{|c|l|c|p{28mm}|c|c|l|}
\hline
\textbf{\#} & \textbf{Subject / Learning Area} & \textbf{Score} & \textbf{Visual Bar} & \textbf{Grade} & \textbf{Pts} & \textbf{Remarks} \\ \hline\hline
%17\multicolumn{2}{|l|}{\rl{50mm}{\textbf{AGGREGATE SUMMARY}}} & \textbf{%16\%} & \textbf{Grade: %15} & \textbf{%15} & \textbf{%18} & \rl{39mm}{\textbf{%19}} \\ \hline
\end{tabular}
\vspace{2.5mm}

\textbf{\color{navy}II. COMPETENCY PILLARS \& %25 GRADING SCALE}\\[1mm]
\begin{tabular}{|p{84mm}|p{84mm}|}
\hline
\textbf{Core Pillars Evaluated} & \textbf{%26} \\ \hline
%27&
%28 \\ \hline
\end{tabular}
\vspace{2.5mm}

\begin{tabular}{p{85mm}p{85mm}}
\textbf{Class Teacher's Remarks:} \newline
\textit{%20} \\[4mm]
\rule{65mm}{0.2mm} \newline {\footnotesize Class Teacher Signature}
&
\textbf{Principal's Endorsement:} \newline
\textit{%21} \\[4mm]
\rule{65mm}{0.2mm} \newline {\footnotesize Principal Signature \& Official Seal}
\end{tabular}
\end{minipage}\end{lrbox}
\setlength{\cardroom}{\textheight}\addtolength{\cardroom}{-16mm}
\ifdim\dimexpr\ht\cardbody+\dp\cardbody\relax>\cardroom
\makebox[\textwidth]{\resizebox*{!}{\cardroom}{\usebox{\cardbody}}}
\else
\usebox{\cardbody}
\fi
\vfill
{\color{navy}\rule{\textwidth}{0.6mm}}\\[1mm]
\centering{\scriptsize OFFICIAL ACADEMIC TRANSCRIPT --- %1 --- VERIFICATION REF: %10-%5 --- NEXT SESSION OPENS: %22}
\end{document}
)TEX");

const QString kSubjectRowTemplate = QStringLiteral(
    R"TEX(%1 & \rl{37mm}{\textbf{%2}} & %3\% & {\setlength{\fboxsep}{0pt}\colorbox{bartrack}{\makebox[26mm][l]{\textcolor{%8}{\rule{%4mm}{2.8mm}}}}} & \colorbox{%8}{\textcolor{white}{\textbf{\footnotesize %5}}} & %6 & \rl{39mm}{%7} \\ \hline
)TEX");

const QString kPillarTemplate = QStringLiteral(R"TEX(%1. %2: \textbf{%3}%4
)TEX");

const QString kScaleTemplate = QStringLiteral(
    R"TEX(\colorbox{%1}{\textcolor{white}{\textbf{\scriptsize %2}}} (%3, %4 pts): %5%6
)TEX");

// The grade colours of the catalogue, by the names the template defines for them.
QString latexColourName(const QString &colour) {
    static const QHash<QString, QString> names = {
        {QStringLiteral("#059669"), QStringLiteral("cbcee1")},
        {QStringLiteral("#10b981"), QStringLiteral("cbcee2")},
        {QStringLiteral("#0284c7"), QStringLiteral("cbcme1")},
        {QStringLiteral("#0ea5e9"), QStringLiteral("cbcme2")},
        {QStringLiteral("#d97706"), QStringLiteral("cbcae1")},
        {QStringLiteral("#f59e0b"), QStringLiteral("cbcae2")},
        {QStringLiteral("#dc2626"), QStringLiteral("cbcbe1")},
    };
    return names.value(colour, QStringLiteral("cbcbe2"));
}

// Millimetres of the score bar: a sliver stays visible at 0 and the track is 26 mm long.
int barLength(double score) {
    const double length = std::trunc(score * 0.26);
    return length >= 26.0 ? 26 : (length > 2.0 ? int(length) : 2);
}

QString lineBreakUnlessLast(qsizetype index, qsizetype count) {
    return index + 1 < count ? QStringLiteral("\\newline") : QString();
}

QString reportCardLatex(const ReportCardData &card, const QString &term, const QString &academicYear,
                        const QString &classTeacherRemarks, const QString &principalRemarks,
                        const QString &nextTermOpens) {
    const StudentRecord &learner = card.learner;
    // One row a subject, the figure its broadsheet cell shows, as the printed card.
    const QList<AssessmentRecord> assessments = marksShownBySubject(card.assessments);
    using latex::escapedSetting;
    using latex::fillPlaceholders;
    const QString schoolName =
        escapedSetting(QStringLiteral("school_name"), QStringLiteral("Registered School Institution"));
    const QString motto = escapedSetting(QStringLiteral("school_motto"));
    const QString nemisCode = escapedSetting(QStringLiteral("nemis_code"));
    const QString address = escapedSetting(QStringLiteral("school_address"));
    const QString phone = escapedSetting(QStringLiteral("school_phone"));
    const QString principal =
        escapedSetting(QStringLiteral("principal_name"), QStringLiteral("School Principal"));

    const CurriculumRegistry *registry = CurriculumRegistry::instance();
    const QString curriculumId = registry->normalizeCurriculumId(learner.curriculum_id, learner.grade_level);
    const CurriculumDefinition curriculum = registry->findCurriculum(curriculumId);

    QString rows;
    double scoreSum = 0.0;
    double totalPoints = 0.0;
    for (qsizetype i = 0; i < assessments.size(); ++i) {
        const AssessmentRecord &assessment = assessments.at(i);
        const GradeResult grade = registry->gradeForScore(curriculumId, assessment.score);
        // The mean and the total add up the figures the rows print.
        const double score = shownMark(assessment.score);
        const double points = assessment.points_real > 0 ? assessment.points_real : grade.points;
        scoreSum += score;
        totalPoints += points;
        const QString remarks =
            assessment.teacher_remarks.isEmpty() ? grade.descriptor : assessment.teacher_remarks;
        rows += fillPlaceholders(
            kSubjectRowTemplate,
            {QString::number(i + 1), latexEscape(assessment.subject), QString::number(score, 'f', 0),
             QString::number(barLength(assessment.score)), latexEscape(grade.code),
             QString::number(points, 'g', 3), latexEscape(remarks), latexColourName(grade.colour)});
    }
    const double mean = assessments.isEmpty() ? 0.0 : scoreSum / double(assessments.size());
    const GradeResult overall = registry->gradeForScore(curriculumId, mean);

    const QStringList competencies =
        curriculum.coreCompetencies.isEmpty() ? cbcCoreCompetencies() : curriculum.coreCompetencies;
    QString pillars;
    for (qsizetype i = 0; i < competencies.size(); ++i)
        pillars += fillPlaceholders(kPillarTemplate, {QString::number(i + 1), latexEscape(competencies.at(i)),
                                                      latexEscape(overall.descriptor),
                                                      lineBreakUnlessLast(i, competencies.size())});
    QString scale;
    const QList<RubricBand> &bands = curriculum.rubricBands;
    for (qsizetype i = 0; i < bands.size(); ++i) {
        const RubricBand &band = bands.at(i);
        scale += fillPlaceholders(kScaleTemplate,
                                  {latexColourName(band.colour), latexEscape(band.code),
                                   latexEscape(band.scoreRange), QString::number(band.points, 'g', 3),
                                   latexEscape(band.label), lineBreakUnlessLast(i, bands.size())});
    }

    const QString trimmedTeacherRemarks = classTeacherRemarks.trimmed();
    const QString teacherRemarks = trimmedTeacherRemarks.isEmpty()
                                       ? QStringLiteral("%1 achieved %2 (%3) overall.")
                                             .arg(learner.full_name, overall.code, overall.descriptor)
                                       : trimmedTeacherRemarks;
    const QString trimmedPrincipalRemarks = principalRemarks.trimmed();
    // The principal's name was escaped when it was read; the sentence around it has nothing to escape.
    const QString endorsement = trimmedPrincipalRemarks.isEmpty()
                                    ? QStringLiteral("Approved by ") + principal + QLatin1Char('.')
                                    : latexEscape(trimmedPrincipalRemarks);
    const QString trimmedNextTerm = nextTermOpens.trimmed();

    return fillPlaceholders(
        kReportCardTemplate,
        {
            schoolName,
            nemisCode.isEmpty() ? latexEscape(curriculum.shortName) : QStringLiteral("Reg: ") + nemisCode,
            motto.isEmpty() ? latexEscape(curriculum.region)
                            : QStringLiteral("Motto: ``") + motto + QStringLiteral("''"),
            latexEscape(term),
            latexEscape(academicYear),
            address,
            phone,
            Clock::currentDate().toString(QStringLiteral("dd MMM yyyy")),
            latexEscape(learner.full_name),
            latexEscape(learner.admission_no),
            // The class of the card's period, as the PDF card names it; the stream is in it.
            latexEscape(periodClassText(card.periodClass, academicYear)),
            QString(),
            latexEscape(learner.nemis_upi.isEmpty() ? learner.admission_no : learner.nemis_upi),
            latexEscape(learner.pathway),
            latexEscape(overall.code),
            QString::number(mean, 'f', 1),
            rows,
            QString::number(totalPoints, 'g', 4),
            latexEscape(overall.descriptor),
            latexEscape(teacherRemarks),
            endorsement,
            latexEscape(trimmedNextTerm.isEmpty() ? QStringLiteral("To Be Communicated") : trimmedNextTerm),
            latexEscape(curriculum.name.toUpper()),
            latexEscape(curriculum.admissionNoLabel.section(QLatin1Char('/'), -1).trimmed()),
            latexEscape(curriculum.shortName),
            latexEscape(curriculum.gradingScaleName),
            pillars,
            scale,
        });
}

} // namespace

Fetched<QString> buildReportCardLatex(const ReportCardData &card, const QString &term,
                                      const QString &academicYear, const QString &classTeacherRemarks,
                                      const QString &principalRemarks, const QString &nextTermOpens) {
    return latex::withSchoolProfile([&] {
        return reportCardLatex(card, term, academicYear, classTeacherRemarks, principalRemarks,
                               nextTermOpens);
    });
}

} // namespace quellora
