// The Reports & Document Center on a school of 2,000 learners with 150,000 fee rows and 60,000
// marks, against the same page on a school ten times smaller: choosing another learner (the
// learners in scope, the learner, the marks and the payment read again, the document rebuilt
// and the canvas drawn) and one keystroke of the visual editor (the texts, the document and the
// LaTeX source rebuilt, the canvas drawn). A keystroke reads nothing, so it must cost the same
// on either school: under 50 ms and at most 3 times the small school's. A learner change reads
// one learner's rows and the list in scope, and must stay within 3 times as well.

#include "bench/BenchSupport.h"
#include "core/database/DatabaseManager.h"
#include "ui/pages/reports/ReportStudioPage.h"
#include "ui/pages/reports/VectorDocumentCanvas.h"
#include "ui/widgets/LearnerChoiceBox.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <memory>

using namespace quellora;
using namespace quellora::bench;

namespace {

constexpr int kSubjects = 10;

bool seed(QSqlDatabase db, int learners, int feeRows, int marks) {
    SchoolSeeder seeder(db);
    for (int id = 1; id <= learners; ++id)
        if (!seeder.addLearner(schoolLearner(id))) return false;
    const QStringList terms = {QStringLiteral("Term 1"), QStringLiteral("Term 2"), QStringLiteral("Term 3")};
    for (int m = 0; m < marks; ++m) {
        const int learner = 1 + m % learners;
        const int slot = m / learners;
        if (!seeder.addMark({.studentId = learner,
                             .subject = QStringLiteral("Subject %1").arg(slot % kSubjects),
                             .term = terms.at((slot / kSubjects) % 3),
                             .examType = QStringLiteral("End Term"),
                             .score = double(40 + (m * 7) % 60)}))
            return false;
    }
    return seeder.addFeeLedger(feeRows, learners) && seeder.commit() && analyzeSchool(db);
}

// One school: its file, and a page built on it as the main window shows it.
struct School {
    QString path;
    int learners = 0;
    std::unique_ptr<ReportStudioPage> page;
};

bool openSchool(const School &school) {
    DatabaseManager *dbm = DatabaseManager::instance();
    if (!dbm->openDatabase(school.path)) return false;
    dbm->setCurrentUser(benchPrincipal());
    return true;
}

} // namespace

int main(int argc, char *argv[]) {
    BenchApplication app(argc, argv);
    const int learners = intArgument(argc, argv, 1, 2000);
    const int rounds = std::max(intArgument(argc, argv, 2, 15), 1);
    Report report(QStringLiteral("report_studio"));
    applyLightTheme(&app);

    QTemporaryDir dir;
    School big{dir.filePath(QStringLiteral("big.sqlite3")), learners, {}};
    School small{dir.filePath(QStringLiteral("small.sqlite3")), std::max(1, learners / 10), {}};
    for (School *school : {&big, &small}) {
        const int size = school->learners;
        if (!openSchool(*school) ||
            !seed(DatabaseManager::instance()->database(), size, size * 75, size * 30)) {
            report.note(QStringLiteral("cannot create the bench database"));
            return 1;
        }
        school->page = std::make_unique<ReportStudioPage>(nullptr, ReportStudioPage::FirstRead::WhenShown);
        school->page->resize(1280, 860);
    }

    // Each sample opens its school first, untimed, as a window switching schools would, and reads
    // the page once so that the timed change starts from a page showing that school.
    int step = 0;
    const auto prepare = [&](School &school, int templateIndex) {
        if (!openSchool(school)) return false;
        ReportStudioPage &page = *school.page;
        page.templateCombo()->setCurrentIndex(templateIndex);
        page.refreshLearners();
        page.canvas()->grab();
        return page.learnerCombo()->count() == school.learners;
    };
    bool failed = false;
    const auto changeLearner = [&](School &school) {
        ReportStudioPage &page = *school.page;
        const int next =
            (page.learnerCombo()->currentIndex() + 1 + (++step * 37) % 50) % page.learnerCombo()->count();
        return elapsedMs([&] {
            page.learnerCombo()->setCurrentIndex(next);
            page.canvas()->grab();
        });
    };
    const auto keystroke = [&](School &school) {
        ReportStudioPage &page = *school.page;
        auto *field = page.findChild<QPlainTextEdit *>(QStringLiteral("teacherRemarksField"));
        const QString text = QStringLiteral("Steady progress in round %1.").arg(++step);
        return elapsedMs([&] {
            field->setPlainText(text);
            page.canvas()->grab();
        });
    };

    const auto measure = [&](int templateIndex, const std::function<double(School &)> &work) {
        Paired paired;
        for (int round = 0; round < rounds && !failed; ++round)
            inTurn(
                round,
                [&] {
                    failed = failed || !prepare(small, templateIndex);
                    if (!failed) paired.anchor.ms.push_back(work(small));
                },
                [&] {
                    failed = failed || !prepare(big, templateIndex);
                    if (!failed) paired.path.ms.push_back(work(big));
                });
        return paired;
    };

    const QString sizes = QStringLiteral("%1 learners, %2 fee rows, %3 marks")
                              .arg(big.learners)
                              .arg(big.learners * 75)
                              .arg(big.learners * 30);
    const QString anchor = QStringLiteral("%1 learners").arg(small.learners);
    const Paired learnerChange = measure(ReportCardTemplate, changeLearner);
    const Paired reportCardKey = measure(ReportCardTemplate, keystroke);
    const Paired noticesKey = measure(FeeNoticesTemplate, keystroke);
    const Paired receiptKey = measure(FeeReceiptTemplate, keystroke);
    if (failed) {
        report.note(QStringLiteral("a school could not be opened or shown"));
        return 1;
    }
    report.compare(QStringLiteral("learner change, report card drawn (%1)").arg(sizes), anchor, learnerChange,
                   Goal::ratioAtMost(3));
    report.compare(QStringLiteral("keystroke, report card drawn (%1)").arg(sizes), anchor, reportCardKey,
                   Goal::underMs(50).andRatioAtMost(3));
    report.compare(QStringLiteral("keystroke, fee notices drawn (%1)").arg(sizes), anchor, noticesKey,
                   Goal::underMs(50).andRatioAtMost(3));
    report.compare(QStringLiteral("keystroke, receipt drawn (%1)").arg(sizes), anchor, receiptKey,
                   Goal::underMs(50).andRatioAtMost(3));
    return report.exitCode();
}
