/*
 * Builds the term box and the year field, and joins them in a dialog that returns a period only
 * once accepted. The two makers also work alone, each starting on the value it is given.
 */
#include "ui/widgets/PeriodChoice.h"

#include "ui/widgets/Prompts.h"
#include "ui/widgets/RecordTables.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>

namespace quellora {

QComboBox *makeAcademicTermBox(QWidget *parent, const QString &term) {
    auto *box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("termBox"));
    box->addItems({QStringLiteral("Term 1"), QStringLiteral("Term 2"), QStringLiteral("Term 3")});
    // The match is exact and case-sensitive: "Term 2" gives index 1, while "term 2" or an empty
    // term gives -1 and leaves the box on its first entry, Term 1.
    const int index = box->findText(term);
    if (index >= 0) box->setCurrentIndex(index);
    return box;
}

QLineEdit *makeAcademicYearField(QWidget *parent, const QString &year) {
    auto *field = new QLineEdit(year, parent);
    field->setObjectName(QStringLiteral("yearField"));
    field->setPlaceholderText(QStringLiteral("e.g. 2026"));
    // A year is four digits; room for a few more keeps one typed whole in view.
    field->setMinimumWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0000000")) + 16);
    return field;
}

std::optional<ReportPeriod> askReportPeriod(QWidget *parent, const QString &title,
                                            const ReportPeriod &start) {
    const FormDialog form = makeFormDialog(parent, title, 380, 180, 320, 150);
    form.dialog->setObjectName(QStringLiteral("reportPeriodDialog"));
    QComboBox *term = makeAcademicTermBox(form.dialog, start.term);
    QLineEdit *year = makeAcademicYearField(form.dialog, start.academicYear);
    form.form->addRow(QStringLiteral("Academic Term:"), term);
    form.form->addRow(QStringLiteral("Academic Year:"), year);
    addOkCancel(form);
    ReportPeriod chosen;
    const bool accepted = runFormDialog(form, [&] {
        // Trimmed before the test, so " 2026 " comes back as "2026" and a year of spaces is
        // refused. Only emptiness is tested: callers can receive any other text.
        chosen = {term->currentText(), year->text().trimmed()};
        if (!chosen.academicYear.isEmpty()) return true;
        Prompts::instance()->warning(form.dialog, title, QStringLiteral("Please enter the academic year."));
        return false;
    });
    // A refused attempt has already filled chosen, so acceptance decides the answer, not what
    // chosen holds.
    if (!accepted) return std::nullopt;
    return chosen;
}

} // namespace quellora
