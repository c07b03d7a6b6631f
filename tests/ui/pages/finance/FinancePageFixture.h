#pragma once

// The bursar's desk on a fresh school: the desk pages' fixture (pinned clock and locale, a
// signed-in principal, scripted prompts) with the term and year set, learners and ledger rows
// written through the program's own writers, and the finance page shown as the window shows it.

#include "../welfare/WelfarePageFixture.h"
#include "core/database/DatabaseManager.h"
#include "core/finance/FinanceRecords.h"
#include "core/util/Money.h"
#include "support/ContrastCheck.h"
#include "ui/pages/finance/FeeCollectionTab.h"
#include "ui/pages/finance/FinancePage.h"
#include "ui/widgets/ThemeTokens.h"

#include <QColor>
#include <QFormLayout>
#include <QLabel>
#include <QStringList>

#include <functional>

#include <QDialog>

#include <functional>
#include <memory>

namespace quellora::test {

class FinancePageFixture : public WelfarePageFixture {
public:
    FinancePageFixture() {
        DatabaseManager *dbm = DatabaseManager::instance();
        m_ok = m_ok && dbm->setSetting(QStringLiteral("current_term"), QStringLiteral("Term 1")) &&
               dbm->setSetting(QStringLiteral("academic_year"), QStringLiteral("2026"));
    }

    // One ledger row as the fee desk writes it; its receipt number, or empty when refused.
    static QString addLedgerRow(int studentId, const QString &type, qint64 cents,
                                const QString &method = QStringLiteral("Cash"),
                                const QString &reference = QStringLiteral(""),
                                const QString &votehead = QStringLiteral("Tuition")) {
        FeeTransactionRecord row;
        row.student_id = studentId;
        row.tx_type = type;
        row.payment_method = method;
        row.reference_code = reference;
        row.votehead = votehead;
        row.amount = Money::fromCents(cents);
        row.term = QStringLiteral("Term 1");
        row.academic_year = QStringLiteral("2026");
        return DatabaseManager::instance()->recordFeeTransaction(row) ? row.receipt_no : QString();
    }

    // The next writes fail as a real database can refuse them (see WriteObstacle), after a short
    // wait rather than the connection's usual one.
    std::unique_ptr<WriteObstacle> obstructWrites(const QString &kind) {
        exec(db(), QStringLiteral("PRAGMA busy_timeout = 50"));
        return std::make_unique<WriteObstacle>(kind, m_scratch.path(), db());
    }

    // Built, shown and read, as the main window shows the page on a laptop.
    static std::unique_ptr<FinancePage> openPage(QSize size = kLaptopPage) {
        auto page = std::make_unique<FinancePage>(nullptr, Page::FirstRead::WhenShown);
        page->resize(size);
        page->show();
        page->refreshNow();
        return page;
    }
};

// The rows of a test's table for the two ways a database refuses a write (see WriteObstacle),
// in a column "kind".
inline void addRefusedWriteRows() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("write lock held") << QStringLiteral("lock");
    QTest::newRow("commit refused") << QStringLiteral("commit");
}

// The texts of a form's row labels, top to bottom.
inline QStringList formLabels(const QDialog *dialog) {
    QStringList labels;
    const auto *form = dialog->findChild<QFormLayout *>();
    for (int row = 0; form && row < form->rowCount(); ++row) {
        const QLayoutItem *item = form->itemAt(row, QFormLayout::LabelRole);
        if (const auto *label = qobject_cast<const QLabel *>(item ? item->widget() : nullptr))
            labels << label->text();
    }
    return labels;
}

// Opens the dialog of kind Dialog that the desk's button starts and hands it to script; the
// dialog's result as the script leaves it (accepted only when the dialog's work was done), -1 when
// none of that kind opened.
template <class Dialog>
int runDeskDialog(ScriptedPrompts &prompts, QWidget *page, const QString &button,
                  const std::function<void(Dialog *)> &script) {
    int result = -1;
    prompts.onDialog = [&](QDialog *dialog) {
        auto *wanted = qobject_cast<Dialog *>(dialog);
        if (!wanted) return int(QDialog::Rejected);
        script(wanted);
        result = wanted->result() == QDialog::Accepted ? int(QDialog::Accepted) : int(QDialog::Rejected);
        return result;
    };
    buttonWithText(page, button)->click();
    return result;
}

// "kind|title|text" of every message shown, in turn.
inline QStringList shownMessages(const ScriptedPrompts &prompts) {
    QStringList shown;
    for (const ScriptedPrompts::Message &m : prompts.messages)
        shown << m.kind + u'|' + m.title + u'|' + m.text;
    return shown;
}

// The receipt numbers the ledger shows, top to bottom.
inline QStringList shownReceipts(const FeeCollectionTab *fees) {
    QStringList receipts;
    for (const FeeTransactionRecord &row : fees->ledgerRows())
        receipts << row.receipt_no;
    return receipts;
}

inline double hueOf(const QColor &colour) {
    return colour.toHsl().hslHueF() * 360.0;
}

// What keeps an ink a register paints from reading as it was designed: under either theme, a hue
// 3 degrees or more from the designed colour, or less than 4.5 : 1 on the table's rows; empty
// when it holds. inkNow reads the cell's ink under the theme in force; the light theme is in
// force again afterwards.
inline QStringList inkFaults(const QColor &designed, const std::function<QColor()> &inkNow) {
    QStringList faults;
    for (const bool dark : {false, true}) {
        dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
        const QColor ink = inkNow();
        if (qAbs(hueOf(ink) - hueOf(designed)) >= 3.0)
            faults << QStringLiteral("%1 is not the hue of %2").arg(ink.name(), designed.name());
        for (const char *ground : {"table", "table-alt"})
            if (quellora::contrastRatio(ink, themeColour(ground, dark)) < 4.5)
                faults << QStringLiteral("%1 on %2").arg(ink.name(), themeColour(ground, dark).name());
    }
    applyLightTheme(qApp);
    return faults;
}

// Answers a dialog by looking at it in the light and the dark theme: a picture of each kept as
// <name>-light and <name>-dark, every text below 4.5 : 1 added to faults; kept turns false when
// a picture could not be kept. The dialog is then rejected, with the light theme in force again.
inline DialogAnswer lookInBothThemes(const QString &name, QStringList *faults, bool *kept) {
    return [name, faults, kept](QDialog *dialog) {
        for (const bool dark : {false, true}) {
            dark ? applyDarkTheme(qApp) : applyLightTheme(qApp);
            dialog->show();
            if (!QTest::qWaitForWindowExposed(dialog)) {
                *kept = false;
                break;
            }
            QApplication::processEvents();
            const QString theme = dark ? QStringLiteral("dark") : QStringLiteral("light");
            *kept = keepPicture(dialog->grab().toImage(), name + u'-' + theme) && *kept;
            const QList<ContrastFault> found = contrastFaults(dialog);
            if (!found.isEmpty()) *faults << theme + QStringLiteral(": ") + describe(found);
            dialog->hide();
        }
        applyLightTheme(qApp);
        return int(QDialog::Rejected);
    };
}

} // namespace quellora::test
