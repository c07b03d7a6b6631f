// The fee desk's two bulk dialogs on a generated school (2,000 learners, 150,000 ledger rows),
// drawn offscreen at 1366 x 768. A 5,000-line mobile-money statement read into the reconciler's
// table is set against the bare statement reader; opening the bursary split over the whole
// register, and one keystroke in its learner filter, against the raw learner query on the same
// connection. Each pair runs in alternating rounds.

#include "bench/BenchSupport.h"
#include "bench/RawSqlite.h"
#include "core/database/DatabaseManager.h"
#include "core/util/Money.h"
#include "ui/pages/finance/BursarySplitDialog.h"
#include "ui/pages/finance/MpesaReconcileDialog.h"
#include "ui/widgets/StyleKit.h"

#include <QApplication>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextEdit>

#include <memory>

using namespace quellora;
using namespace quellora::bench;

namespace {

bool fillSchool(DatabaseManager *dbm, int learners, int ledgerRows) {
    SchoolSeeder seeder(dbm->database());
    for (int id = 1; id <= learners; ++id)
        if (!seeder.addLearner(schoolLearner(id))) return false;
    return seeder.addFeeLedger(ledgerRows, learners) && seeder.commit();
}

// A statement as parents pay: most type the admission number, some in small letters, some
// nothing (left for the payer's name to match).
QString statement(int lines, int learners) {
    QString text = QStringLiteral("Receipt No.,Completion Time,Details,Other Party Info,A/C No.,Paid In\r\n");
    for (int i = 0; i < lines; ++i) {
        const Learner learner = schoolLearner(1 + (i * 7919) % learners);
        QString account = learner.admissionNo;
        if (i % 10 == 7) account = account.toLower();
        if (i % 10 == 9) account.clear();
        text += QStringLiteral("QB%1,2026-03-%2 10:15:22,Pay Bill Online,%3,%4,\"%5\"\r\n")
                    .arg(i)
                    .arg(1 + i % 28, 2, 10, QLatin1Char('0'))
                    .arg(QStringLiteral("MAMA ") + learner.fullName, account,
                         Money::fromCents(100000 + 50 * i).toFixed().insert(1, QLatin1Char(',')));
    }
    return text;
}

} // namespace

int main(int argc, char *argv[]) {
    BenchApplication app(argc, argv);
    const int learners = intArgument(argc, argv, 1, 2000);
    const int ledgerRows = intArgument(argc, argv, 2, 150000);
    const int lines = intArgument(argc, argv, 3, 5000);
    const int rounds = intArgument(argc, argv, 4, 7);
    Report report(QStringLiteral("fee_dialogs"));

    auto *dbm = DatabaseManager::instance();
    QTemporaryDir dir;
    if (learners < 10 || rounds < 1 || !dbm->openDatabase(dir.filePath(QStringLiteral("fees.sqlite3"))) ||
        !fillSchool(dbm, learners, ledgerRows)) {
        report.note(QStringLiteral("cannot create the bench school"));
        return 1;
    }
    dbm->setCurrentUser(benchPrincipal());
    applyLightTheme(&app);
    sqlite3 *raw = sqliteHandle(dbm->database());
    RawStatement register_(raw, registerStatement() + QStringLiteral(" ORDER BY s.admission_no ASC"));
    if (!register_.ok()) {
        report.note(QStringLiteral("cannot prepare the learner query"));
        return 1;
    }

    const QString text = statement(lines, learners);
    MpesaReconcileDialog reconciler;
    reconciler.resize(1140, 700);
    reconciler.show();
    reconciler.statementInput()->setPlainText(text);
    QApplication::processEvents();

    Paired parsed;
    Paired opened;
    Paired keystroke;
    std::unique_ptr<BursarySplitDialog> split;
    const QStringList filters = {QStringLiteral("Achieng"), QStringLiteral("Kamau")};
    int typed = 0;
    for (int round = 0; round < rounds; ++round) {
        // The table filled and drawn, as the bursar sees it after the parse button.
        sampleInTurn(
            round, parsed, [&] { (void)dbm->reconcileMpesaStatement(text); },
            [&] {
                reconciler.parseAndMatch();
                QApplication::processEvents();
            });
        sampleInTurn(
            round, opened, [&] { register_.run(RawValues::QtValues); },
            [&] {
                split.reset();
                split = std::make_unique<BursarySplitDialog>(dbm->fetchStudents({}, {}, {}).value());
                split->show();
                QApplication::processEvents();
            });
        // Each keystroke shows other learners, so every row's hiding is decided afresh.
        sampleInTurn(
            round, keystroke, [&] { register_.run(RawValues::QtValues); },
            [&] {
                split->filter()->setText(filters.at(typed++ % 2));
                QApplication::processEvents();
            });
    }

    report.compare(QStringLiteral("reconciler, %L1-line statement parsed into the table").arg(lines),
                   QStringLiteral("the statement reader alone"), parsed, Goal::ratioAtMost(3.0));
    const QString anchor = QStringLiteral("raw learner query as Qt values");
    report.compare(QStringLiteral("bursary split opened over %L1 learners").arg(learners), anchor, opened,
                   Goal::underMs(500.0));
    report.compare(QStringLiteral("bursary split, one filter keystroke over %L1 learners").arg(learners),
                   anchor, keystroke, Goal::underMs(50.0));
    split.reset();
    reconciler.close();
    return report.exitCode();
}
