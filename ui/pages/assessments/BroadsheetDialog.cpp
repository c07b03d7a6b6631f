#include "ui/pages/assessments/BroadsheetDialog.h"

#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DatabaseManager.h"
#include "core/util/Csv.h"
#include "core/util/Files.h"
#include "ui/pages/assessments/AssessmentTools.h"
#include "ui/pages/assessments/BroadsheetTableModel.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTableView>
#include <QTextDocument>
#include <QTextStream>
#include <QVBoxLayout>

namespace quellora {

namespace {

QString oneDecimal(double value) {
    return QString::number(value, 'f', 1);
}

QString escaped(const QString &text) {
    return text.toHtmlEscaped();
}

} // namespace

QWidget *BroadsheetDialog::makeLabeledField(const QString &label, QWidget *field, QWidget *parent) {
    auto *holder = new QWidget(parent);
    auto *layout = new QHBoxLayout(holder);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(new QLabel(label, holder));
    layout->addWidget(field);
    return holder;
}

QFrame *BroadsheetDialog::makeKpiCard(QWidget *parent, const QString &title, QLabel **valueLabel,
                                      const char *tone) {
    auto *card = new QFrame(parent);
    card->setObjectName(QStringLiteral("kpiCard"));
    card->setMinimumWidth(180);
    setStyleRole(card, "kpiCard", tone);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto *heading = new QLabel(title, card);
    heading->setStyleSheet(QStringLiteral("font-size:10px; font-weight:700; text-transform:uppercase;"));
    auto *value = new QLabel(QStringLiteral("---"), card);
    value->setTextFormat(Qt::PlainText);
    value->setStyleSheet(QStringLiteral("font-size:15px; font-weight:800;"));
    layout->addWidget(heading);
    layout->addWidget(value);
    *valueLabel = value;
    return card;
}

BroadsheetDialog::BroadsheetDialog(QWidget *parent) : QDialog(parent) {
    setObjectName(QStringLiteral("broadsheetDialog"));
    setWindowTitle(QStringLiteral("Class Broadsheet & Marksheet"));
    fitWindowToScreen(this, 1180, 700, 480, 360);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(10);

    CurriculumRegistry *registry = CurriculumRegistry::instance();
    m_grade = new QComboBox(this);
    m_grade->setObjectName(QStringLiteral("gradeBox"));
    m_grade->addItems(registry->mergedGradeLevels());
    m_stream = new QComboBox(this);
    m_stream->setObjectName(QStringLiteral("streamBox"));
    m_stream->addItem(QStringLiteral("All Streams"));
    m_stream->addItems(registry->mergedStreamNames());
    m_term = makeTermBox(this, currentTermSetting());
    m_examType = new QComboBox(this);
    m_examType->setObjectName(QStringLiteral("examTypeBox"));
    m_examType->addItems({QStringLiteral("All Assessment Types"), QStringLiteral("Summative"),
                          QStringLiteral("Mid-Term"), QStringLiteral("Opener")});
    for (QComboBox *box : {m_grade, m_stream, m_term, m_examType})
        connect(box, &QComboBox::currentTextChanged, this, &BroadsheetDialog::refresh);

    auto *print = new QPushButton(QStringLiteral("🖨️ Print Landscape Broadsheet"), this);
    print->setObjectName(QStringLiteral("printButton"));
    setStyleRole(print, "printAction");
    connect(print, &QPushButton::clicked, this, &BroadsheetDialog::printBroadsheet);
    auto *exportButton = new QPushButton(QStringLiteral("📥 Export Excel / CSV"), this);
    exportButton->setObjectName(QStringLiteral("exportButton"));
    connect(exportButton, &QPushButton::clicked, this, &BroadsheetDialog::exportCsv);

    layout->addWidget(makeFlowContainer(
        {makeLabeledField(QStringLiteral("Grade Level:"), m_grade, this),
         makeLabeledField(QStringLiteral("Stream:"), m_stream, this),
         makeLabeledField(QStringLiteral("Term:"), m_term, this),
         makeLabeledField(QStringLiteral("Assessment Type:"), m_examType, this), print, exportButton},
        this, 8, 8));

    QFrame *cards[] = {
        makeKpiCard(this, QStringLiteral("Total Candidates"), &m_totalCandidates, "neutral"),
        makeKpiCard(this, QStringLiteral("Class Mean Score"), &m_classMean, "blue"),
        makeKpiCard(this, QStringLiteral("Top Candidate"), &m_topCandidate, "green"),
        makeKpiCard(this, QStringLiteral("Best Learning Area"), &m_bestArea, "violet"),
    };
    m_totalCandidates->setObjectName(QStringLiteral("totalCandidatesValue"));
    m_classMean->setObjectName(QStringLiteral("classMeanValue"));
    m_topCandidate->setObjectName(QStringLiteral("topCandidateValue"));
    m_bestArea->setObjectName(QStringLiteral("bestAreaValue"));
    layout->addWidget(makeFlowContainer({cards[0], cards[1], cards[2], cards[3]}, this, 10, 8));

    m_model = new BroadsheetTableModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("broadsheetTable"));
    m_table->setModel(m_model);
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_table->verticalHeader()->hide();
    layout->addWidget(m_table, 1);

    auto *close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *closeRow = new QHBoxLayout;
    closeRow->addStretch(1);
    closeRow->addWidget(close);
    layout->addLayout(closeRow);

    refresh();
}

void BroadsheetDialog::refresh() {
    DatabaseManager *dbm = DatabaseManager::instance();
    m_results = dbm->buildClassResults(m_grade->currentText(), m_stream->currentText(), m_term->currentText(),
                                       dbm->academicYearSetting(), m_examType->currentText(), QString());
    // A teacher sees, prints and exports only the learners of their own classes.
    const TeacherScope scope = dbm->resolveTeacherScope(dbm->currentUser());
    if (scope.restricted) {
        m_results.rows.removeIf(
            [&](const ClassResultRow &row) { return !dbm->learnerInScope(row.student, scope); });
        m_results.learner_count = int(m_results.rows.size());
    }

    m_totalCandidates->setText(QStringLiteral("%1 Learners").arg(m_results.learner_count));
    m_classMean->setText(
        QStringLiteral("%1% (%2)").arg(oneDecimal(m_results.class_mean), m_results.class_grade));
    m_topCandidate->setText(m_results.rows.isEmpty()
                                ? QStringLiteral("---")
                                : QStringLiteral("%1 — %2%")
                                      .arg(m_results.rows.first().student.full_name,
                                           oneDecimal(m_results.rows.first().mean_score)));
    QString bestSubject;
    double best = -1.0;
    for (auto it = m_results.subject_means.cbegin(); it != m_results.subject_means.cend(); ++it) {
        if (it.value() > best) {
            best = it.value();
            bestSubject = it.key();
        }
    }
    m_bestArea->setText(best > 0.0 ? QStringLiteral("%1 (%2%)").arg(bestSubject, oneDecimal(best))
                                   : QStringLiteral("---"));
    m_model->setResults(m_results);
}

void BroadsheetDialog::printBroadsheet() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintPreviewDialog preview(&printer, this);
    preview.setWindowTitle(QStringLiteral("Official Broadsheet Print Preview — %1 %2")
                               .arg(m_grade->currentText(), m_term->currentText()));
    preview.resize(1100, 800);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this, &BroadsheetDialog::renderBroadsheet);
    Prompts::instance()->exec(&preview);
}

QString BroadsheetDialog::broadsheetHtml() const {
    DatabaseManager *dbm = DatabaseManager::instance();
    const QString school = dbm->getSetting(QStringLiteral("school_name"), QStringLiteral("Your School"));
    const QString year = dbm->academicYearSetting();

    QString html = QStringLiteral(
        "<!DOCTYPE html><html><head><style>body { font-family: 'Helvetica Neue', Helvetica, Arial, "
        "sans-serif; "
        "font-size: 8pt; color: #0f172a; margin: 10px; }h2 { margin: 0; color: #1e3a8a; text-transform: "
        "uppercase; font-size: 14pt; text-align: center; }p.sub { margin: 2px 0 10px 0; text-align: center; "
        "font-size: 9pt; color: #475569; font-weight: bold; }table { width: 100%; border-collapse: collapse; "
        "margin-top: 8px; }th, td { border: 1px solid #94a3b8; padding: 4px 6px; text-align: center; "
        "font-size: "
        "7.5pt; }th { background-color: #f1f5f9; color: #1e293b; font-weight: bold; text-transform: "
        "uppercase; "
        "}.learner-name { text-align: left; font-weight: bold; width: 140px; }.kpi-box { display: "
        "inline-block; "
        "padding: 4px 10px; background: #e0f2fe; border: 1px solid #7dd3fc; border-radius: 4px; font-weight: "
        "bold; margin-bottom: 8px; }</style></head><body>");
    html += QStringLiteral("<h2>%1</h2>").arg(escaped(school));
    html += QStringLiteral("<p class='sub'>CLASS BROADSHEET &amp; MARKSHEET — %1 (%2) — %3 %4</p>")
                .arg(escaped(m_grade->currentText()), escaped(m_stream->currentText()),
                     escaped(m_term->currentText()), escaped(year));
    html += QStringLiteral("<div style='text-align:center; margin-bottom:6px;'>");
    html += QStringLiteral("<span class='kpi-box'>Students: %1</span> &nbsp;&nbsp; ")
                .arg(m_results.learner_count);
    html += QStringLiteral("<span class='kpi-box'>Class Mean: %1% (%2)</span>")
                .arg(oneDecimal(m_results.class_mean), escaped(m_results.class_grade));
    html += QStringLiteral("</div>");
    html += QStringLiteral("<table><thead><tr><th>Pos</th><th>Adm No</th><th class='learner-name'>Student "
                           "Name</th><th>Stream</th>");
    for (const QString &subject : m_results.subjects)
        html += QStringLiteral("<th>%1</th>").arg(escaped(subject));
    html += QStringLiteral("<th>Total</th><th>Mean %</th><th>Grade</th></tr></thead><tbody>");
    for (const ClassResultRow &row : m_results.rows) {
        html += QStringLiteral("<tr><td>%1</td><td>%2</td><td class='learner-name'>%3</td><td>%4</td>")
                    .arg(QString::number(row.position), escaped(row.student.admission_no),
                         escaped(row.student.full_name), escaped(row.student.stream));
        for (const QString &subject : m_results.subjects) {
            const auto score = row.scores.constFind(subject);
            html +=
                score == row.scores.constEnd()
                    ? QStringLiteral("<td>-</td>")
                    : QStringLiteral("<td>%1<br><small style='color:#64748b;'>%2</small></td>")
                          .arg(QString::number(score.value(), 'f', 0), escaped(row.rubrics.value(subject)));
        }
        html += QStringLiteral("<td><b>%1</b></td><td><b>%2%</b></td><td><b>%3</b></td></tr>")
                    .arg(QString::number(row.total_score, 'f', 0), oneDecimal(row.mean_score),
                         escaped(row.grade_band));
    }
    html += QStringLiteral("<tr style='background-color:#f8fafc; font-weight:bold;'><td colspan='2'></td><td "
                           "class='learner-name'>SUBJECT MEANS:</td><td></td>");
    for (const QString &subject : m_results.subjects)
        html += QStringLiteral("<td>%1%<br><small>%2</small></td>")
                    .arg(oneDecimal(m_results.subject_means.value(subject, 0.0)),
                         escaped(m_results.subject_grades.value(subject)));
    html += QStringLiteral("<td></td><td>%1%</td><td>%2</td></tr>")
                .arg(oneDecimal(m_results.class_mean), escaped(m_results.class_grade));
    html += QStringLiteral("</tbody></table>");
    html += QStringLiteral(
        "<table style='margin-top:25px; border:none; width:100%;'><tr style='border:none;'><td "
        "style='border:none; "
        "text-align:left; width:33%;'><b>Class Teacher:</b> ___________________________<br><small>Sign &amp; "
        "Date</small></td><td style='border:none; text-align:center; width:33%;'><b>Director of Studies:</b> "
        "___________________________<br><small>Academic Stamp</small></td><td style='border:none; "
        "text-align:right; width:33%;'><b>Principal / Headteacher:</b> ___________________________<br><small>"
        "Official School Seal</small></td></tr></table></body></html>");
    return html;
}

void BroadsheetDialog::renderBroadsheet(QPrinter *printer) {
    if (!printer) return;
    QTextDocument document;
    document.setHtml(broadsheetHtml());
    document.print(printer);
}

QByteArray BroadsheetDialog::broadsheetCsv() const {
    QString text;
    QTextStream out(&text);
    out << "POS,ADM_NO,LEARNER_NAME,STREAM";
    for (const QString &subject : m_results.subjects)
        out << ',' << csvQuote(subject);
    out << ",TOTAL_SCORE,MEAN_SCORE,RUBRIC_BAND\n";
    for (const ClassResultRow &row : m_results.rows) {
        out << row.position << ',' << csvQuote(row.student.admission_no) << ','
            << csvQuote(row.student.full_name) << ',' << csvQuote(row.student.stream);
        for (const QString &subject : m_results.subjects) {
            out << ',';
            const auto score = row.scores.constFind(subject);
            if (score == row.scores.constEnd())
                out << '-';
            else
                out << score.value();
        }
        out << ',' << row.total_score << ',' << row.mean_score << ',' << csvQuote(row.grade_band) << '\n';
    }
    out << ",," << csvQuote(QStringLiteral("SUBJECT MEANS")) << ',';
    for (const QString &subject : m_results.subjects)
        out << ',' << m_results.subject_means.value(subject, 0.0);
    out << ",," << m_results.class_mean << ',' << csvQuote(m_results.class_grade) << '\n';
    out.flush();
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

void BroadsheetDialog::exportCsv() {
    QString grade = m_grade->currentText();
    grade.remove(QLatin1Char(' ')).remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    QString term = m_term->currentText();
    term.remove(QLatin1Char(' '));
    const QString path = Prompts::instance()->saveFileName(
        this, QStringLiteral("Export Broadsheet to CSV"),
        QStringLiteral("Broadsheet_%1_%2_%3.csv")
            .arg(grade, term, DatabaseManager::instance()->academicYearSetting()),
        QStringLiteral("CSV Files (*.csv)"));
    if (path.isEmpty()) return;
    QString error;
    if (!writeFileAtomically(path, broadsheetCsv(), &error)) {
        Prompts::instance()->warning(this, QStringLiteral("Export Failed"),
                                     QStringLiteral("Could not write to file: %1").arg(error));
        return;
    }
    Prompts::instance()->information(
        this, QStringLiteral("Broadsheet Exported"),
        QStringLiteral("Successfully exported broadsheet to:\n%1\n\nCompatible natively "
                       "with Microsoft Excel and LibreOffice Calc.")
            .arg(path));
}

} // namespace quellora
