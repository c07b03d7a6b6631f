#include "ui/pages/assessments/BroadsheetDialog.h"

#include "core/academics/ClassRanking.h"
#include "core/curriculum/CurriculumRegistry.h"
#include "core/database/DatabaseManager.h"
#include "core/database/SettingsStore.h"
#include "core/util/Csv.h"
#include "core/util/Files.h"
#include "documents/kit/SchoolProfile.h"
#include "ui/pages/assessments/AssessmentTools.h"
#include "ui/pages/assessments/BroadsheetPrint.h"
#include "ui/pages/assessments/BroadsheetTableModel.h"
#include "ui/widgets/ChosenRow.h"
#include "ui/widgets/GradeChoices.h"
#include "ui/widgets/PeriodChoice.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/UnreadRecords.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTextStream>
#include <QVBoxLayout>

#include <algorithm>

namespace quellora {

namespace {

const QString kNoBroadsheet = QStringLiteral("no broadsheet was made");

QString oneDecimal(double value) {
    return QString::number(value, 'f', 1);
}

// Each column as wide as its widest cell or its header. Every cell is measured by its own font
// alone, and the style is asked only about the widest cell of each column, so that it fits as the
// style would fit it: the header's own fit to contents asked the style about every cell of the
// first thousand rows at each layout, which held the window for a third of a second at a grade of
// 1,675 learners.
void fitColumnsToCells(QTableView *table) {
    const QAbstractItemModel *model = table->model();
    QStyleOptionViewItem option;
    option.initFrom(table->viewport());
    option.widget = table;
    option.font = table->font();
    QHash<QString, int> fontIndex;
    QList<QFontMetrics> metrics;
    const auto metricsOf = [&](const QVariant &font) -> const QFontMetrics & {
        const QFont chosen = font.isValid() ? font.value<QFont>() : table->font();
        const QString key = chosen.key();
        auto found = fontIndex.constFind(key);
        if (found == fontIndex.constEnd()) {
            found = fontIndex.insert(key, int(metrics.size()));
            metrics.append(QFontMetrics(chosen));
        }
        return metrics.at(found.value());
    };
    for (int column = 0; column < model->columnCount(); ++column) {
        int widest = -1;
        QModelIndex widestCell;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex cell = model->index(row, column);
            const int width = metricsOf(cell.data(Qt::FontRole)).horizontalAdvance(cell.data().toString());
            if (width > widest) {
                widest = width;
                widestCell = cell;
            }
        }
        int width = table->horizontalHeader()->sectionSizeHint(column);
        if (widestCell.isValid())
            width = std::max(width,
                             table->itemDelegateForIndex(widestCell)->sizeHint(option, widestCell).width());
        table->setColumnWidth(column, width);
    }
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

    m_grade = new QComboBox(this);
    m_grade->setObjectName(QStringLiteral("gradeBox"));
    // The grades the school's classes and learners hold: the curricula's own names left the
    // demonstration school's "Grade 6" and "Grade 9 (JSS)" out of reach.
    if (const Failure unread = refillHeldGrades(m_grade, {}); !unread.isEmpty())
        warnUnreadRecords(this, QStringLiteral("grade list"), unread);
    // A teacher is offered the grades of their own classes: any other would show a sheet of
    // nobody, which reads as a class without marks. Classes that could not be read are said so;
    // the sheet of each grade is still held to the teacher's learners by the read.
    DatabaseManager *dbm = DatabaseManager::instance();
    const Fetched<TeacherScope> scope = dbm->resolveTeacherScope(dbm->currentUser());
    if (!unreadWarned(this, scope, QStringLiteral("teacher's classes"))) m_scope = scope.value();
    if (m_scope.restricted) {
        const auto taught = [this](const QString &grade) {
            const auto same = [&grade](const QString &other) {
                return other.compare(grade, Qt::CaseInsensitive) == 0;
            };
            return same(m_scope.grade_level) ||
                   std::any_of(m_scope.grades.cbegin(), m_scope.grades.cend(), same);
        };
        for (int i = m_grade->count() - 1; i >= 0; --i)
            if (!taught(m_grade->itemText(i))) m_grade->removeItem(i);
    }
    m_stream = makeStreamBox(this);
    m_term = makeTermBox(this, currentTermSetting());
    // The school's year to start with; any other is typed, so last year's sheet can be made
    // after the year closing. One that could not be read is left empty and said at the refresh.
    const Fetched<QString> startYear = DatabaseManager::instance()->readAcademicYearSetting();
    m_year = makeAcademicYearField(this, startYear.ok() ? startYear.value() : QString());
    m_examType = new QComboBox(this);
    m_examType->setObjectName(QStringLiteral("examTypeBox"));
    loadExamTypes(m_year->text().trimmed());
    for (QComboBox *box : {m_grade, m_stream, m_term, m_examType})
        connect(box, &QComboBox::currentTextChanged, this, &BroadsheetDialog::refresh);
    connect(m_year, &QLineEdit::editingFinished, this, [this] {
        if (m_year->text().trimmed() == m_academicYear) return;
        loadExamTypes(m_year->text().trimmed());
        refresh();
    });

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
         makeLabeledField(QStringLiteral("Year:"), m_year, this),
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

    // Said in place of figures when the class has no marks in the term and year chosen.
    m_noMarks = new QLabel(this);
    m_noMarks->setObjectName(QStringLiteral("noMarksNotice"));
    m_noMarks->setTextFormat(Qt::PlainText);
    m_noMarks->setWordWrap(true);
    setStyleRole(m_noMarks, "chip", "info");
    m_noMarks->hide();
    layout->addWidget(m_noMarks);

    m_model = new BroadsheetTableModel(this);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("broadsheetTable"));
    m_table->setModel(m_model);
    m_table->setAlternatingRowColors(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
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
    // A teacher sees, prints and exports only the learners of their own classes, and every
    // figure is worked out over those learners alone.
    // The sheet is of the school's year and printed under its name: with either unread it shows,
    // prints and exports nothing, and says so.
    const Fetched<QString> school =
        dbm->readSetting(QStringLiteral("school_name"), QStringLiteral("Your School"));
    // The year typed; with none (the school's could not be read when the sheet opened), the
    // school's read again.
    QString chosenYear = m_year->text().trimmed();
    Fetched<QString> year = Fetched<QString>::rows(chosenYear);
    if (chosenYear.isEmpty()) {
        year = dbm->readAcademicYearSetting();
        if (year.ok()) {
            const QSignalBlocker quiet(m_year);
            m_year->setText(year.value());
        }
    }
    m_unreadSettings.clear();
    if (!school.ok())
        m_unreadSettings = unreadSettingText(QStringLiteral("school's name"), kNoBroadsheet);
    else if (!year.ok())
        m_unreadSettings = unreadSettingText(QStringLiteral("academic year"), kNoBroadsheet);
    m_schoolName = school.ok() ? school.value() : QString();
    m_academicYear = year.ok() ? year.value().trimmed() : QString();
    // A grade of a large school is read off the window. A read cancelled, or outlived by the
    // session that asked, shows no sheet, and nothing read for that user stays behind.
    std::optional<Fetched<ClassResults>> asked;
    if (m_unreadSettings.isEmpty())
        asked = readClassResultsShowingProgress(this, QStringLiteral("Class Broadsheet"),
                                                {dbm->currentUser(), m_grade->currentText(),
                                                 m_stream->currentText(), m_term->currentText(),
                                                 m_academicYear, m_examType->currentText()});
    const bool cancelled = m_unreadSettings.isEmpty() && !asked;
    const Fetched<ClassResults> results = asked ? *asked : Fetched<ClassResults>::failed(m_unreadSettings);
    // Results that could not be read are no class of nobody: the sheet says so and shows none.
    m_results = results.ok() ? results.value() : ClassResults();
    // A read the person stopped is no class without marks either: the sheet shows none, and a
    // print or export of it says why.
    if (cancelled)
        m_unreadSettings = QStringLiteral("The class's results were not read, so %1.").arg(kNoBroadsheet);
    else if (!m_unreadSettings.isEmpty())
        Prompts::instance()->warning(this, QStringLiteral("Broadsheet"), m_unreadSettings);
    else if (!results.ok())
        warnUnreadRecords(this, QStringLiteral("class results"), results.failure());

    // A class with no marks in the period has no mean and no top candidate: a figure of nothing
    // read would be taken for the class's result.
    const bool marked = m_results.learners_with_marks > 0;
    m_noMarks->setVisible(results.ok() && !marked);
    if (m_noMarks->isVisibleTo(this)) m_noMarks->setText(noMarksText());
    m_totalCandidates->setText(QStringLiteral("%1 Learners").arg(m_results.learner_count));
    m_classMean->setText(marked ? classMeanText(m_results) : QStringLiteral("---"));
    m_topCandidate->setText(!marked ? QStringLiteral("---")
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
    fitColumnsToCells(m_table);
}

QString BroadsheetDialog::noMarksText() const {
    const QString grade = m_grade->currentText();
    const QString stream = m_stream->currentText();
    const QString named = stream == QLatin1String("All Streams") ? grade : grade + u' ' + stream;
    const QString nothing = QStringLiteral("so the sheet shows no mean and no top candidate.");
    if (!m_scope.restricted)
        return QStringLiteral("No marks are recorded for %1 in %2 %3, %4")
            .arg(named, m_term->currentText(), m_academicYear, nothing);
    // A teacher sees their own learners' marks alone; the class may hold others' marks.
    if (grade.isEmpty()) return notInYourClassesText(QStringLiteral("there is no broadsheet to show"));
    if (m_results.learner_count == 0)
        return QStringLiteral("None of the learners of %1 is in a class you teach, %2").arg(named, nothing);
    return QStringLiteral("No marks are recorded for your learners of %1 in %2 %3, %4")
        .arg(named, m_term->currentText(), m_academicYear, nothing);
}

void BroadsheetDialog::loadExamTypes(const QString &year) {
    const QSignalBlocker quiet(m_examType);
    const QString chosen = m_examType->currentText();
    m_examType->clear();
    // The filter keeps the marks whose exam type is exactly the one chosen, so it offers the
    // types the year's marks hold, as they were stored ("Mid-Term CAT", "End-Term Exam"); a
    // shorter word of its own would match none of them and show an empty sheet.
    m_examType->addItem(QStringLiteral("All Assessment Types"));
    const Fetched<QStringList> examTypes = DatabaseManager::instance()->fetchAssessmentExamTypes(year);
    if (!unreadWarned(this, examTypes, QStringLiteral("exam types"))) m_examType->addItems(examTypes.value());
    const int kept = m_examType->findText(chosen);
    m_examType->setCurrentIndex(kept >= 0 ? kept : 0);
}

void BroadsheetDialog::printBroadsheet() {
    if (!m_unreadSettings.isEmpty()) {
        Prompts::instance()->warning(this, QStringLiteral("Broadsheet"), m_unreadSettings);
        return;
    }
    // Asked as every print asks before its preview: a desk signed out at another desk prints
    // nothing more under its account.
    const Fetched<SchoolProfile> school = readSchoolProfile();
    if (!school.ok()) {
        Prompts::instance()->warning(
            this, QStringLiteral("Broadsheet"),
            unreadSchoolProfileText(school, QStringLiteral("nothing was shown or printed")));
        return;
    }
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

BroadsheetHeading BroadsheetDialog::printHeading() const {
    return {m_schoolName, m_grade->currentText(), m_stream->currentText(), m_term->currentText(),
            m_academicYear};
}

int BroadsheetDialog::printTo(QPagedPaintDevice *device) const {
    if (!m_unreadSettings.isEmpty()) return 0;
    return paintBroadsheet(device, m_results, printHeading());
}

void BroadsheetDialog::renderBroadsheet(QPrinter *printer) {
    printTo(printer);
}

QByteArray BroadsheetDialog::broadsheetCsv() const {
    constexpr CsvCells kCells = CsvCells::ForSpreadsheets;
    QString text;
    QTextStream out(&text);
    out << "POS,ADM_NO,LEARNER_NAME,STREAM";
    for (const QString &subject : m_results.subjects)
        out << ',' << csvQuote(subject, kCells);
    out << ",TOTAL_SCORE,MEAN_SCORE,RUBRIC_BAND\n";
    for (const ClassResultRow &row : m_results.rows) {
        out << positionText(row.position) << ',' << csvQuote(row.student.admission_no, kCells) << ','
            << csvQuote(row.student.full_name, kCells) << ',' << csvQuote(row.student.stream, kCells);
        for (const QString &subject : m_results.subjects) {
            out << ',';
            const auto score = row.scores.constFind(subject);
            if (score == row.scores.constEnd())
                out << '-';
            else
                out << score.value();
        }
        out << ',' << row.total_score << ',' << row.mean_score << ',' << csvQuote(row.grade_band, kCells)
            << '\n';
    }
    out << ",," << csvQuote(QStringLiteral("SUBJECT MEANS")) << ',';
    for (const QString &subject : m_results.subjects)
        out << ',' << m_results.subject_means.value(subject, 0.0);
    out << ",," << m_results.class_mean << ',' << csvQuote(m_results.class_grade, kCells) << '\n';
    out.flush();
    return QByteArrayLiteral("\xEF\xBB\xBF") + text.toUtf8();
}

void BroadsheetDialog::exportCsv() {
    if (!m_unreadSettings.isEmpty()) {
        Prompts::instance()->warning(this, QStringLiteral("Broadsheet"), m_unreadSettings);
        return;
    }
    QString grade = m_grade->currentText();
    grade.remove(QLatin1Char(' ')).remove(QLatin1Char('(')).remove(QLatin1Char(')'));
    QString term = m_term->currentText();
    term.remove(QLatin1Char(' '));
    const QString path = Prompts::instance()->saveFileName(
        this, QStringLiteral("Export Broadsheet to CSV"),
        QStringLiteral("Broadsheet_%1_%2_%3.csv").arg(grade, term, m_academicYear),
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
