#include "ui/widgets/RecordTables.h"

#include "ui/widgets/ColumnFit.h"
#include "ui/widgets/Prompts.h"
#include "ui/widgets/StyleKit.h"
#include "ui/widgets/ThemeTokens.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTableWidget>

namespace quellora {

QTableWidget *makeRecordTableWidget(const QList<RecordColumnSpec> &columns, int stretchColumn,
                                    QWidget *parent, RecordTableLook look) {
    auto *table = new QTableWidget(0, int(columns.size()), parent);
    for (int column = 0; column < columns.size(); ++column) {
        const RecordColumnSpec &spec = columns.at(column);
        auto *header = new QTableWidgetItem(spec.header);
        header->setData(ColumnFitRole, int(spec.fit));
        header->setData(ColumnStartWidthRole, spec.startWidth);
        table->setHorizontalHeaderItem(column, header);
    }
    table->setSelectionBehavior(look.wholeRows ? QAbstractItemView::SelectRows
                                               : QAbstractItemView::SelectItems);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setAlternatingRowColors(look.alternatingRows);
    table->setSortingEnabled(false);
    table->verticalHeader()->hide();
    fitColumnsToView(table, stretchColumn, look.textFloor);
    return table;
}

void fillRecordTable(QTableWidget *table, const QList<QStringList> &rows) {
    // One relayout instead of one per cell: a boarding register has thousands of rows.
    table->setUpdatesEnabled(false);
    QAbstractItemModel *model = table->model();
    // A selection belongs to the rows of the last read, which are gone; cleared before the change
    // of layout, which would carry it over to whatever rows take their places.
    table->selectionModel()->reset();
    // Told as a change of layout, so the columns are fitted to the new texts once they are all in.
    emit model->layoutAboutToBeChanged();
    table->setRowCount(int(rows.size()));
    {
        // Every cell is replaced, and the change of layout tells the view of them all at once;
        // told cell by cell, the view would look up each one. A cell already there is reused,
        // made as a new one would be, so a refresh of a long register neither makes nor deletes
        // thousands of items.
        const QSignalBlocker quiet(model);
        const QTableWidgetItem blank;
        const int columns = table->columnCount();
        for (int r = 0; r < rows.size(); ++r) {
            const QStringList &texts = rows.at(r);
            for (int c = 0; c < columns; ++c) {
                QTableWidgetItem *item = table->item(r, c);
                if (c >= texts.size()) {
                    table->setItem(r, c, nullptr);
                } else if (item) {
                    *item = blank;
                    item->setText(texts.at(c));
                } else {
                    table->setItem(r, c, new QTableWidgetItem(texts.at(c)));
                }
            }
        }
    }
    emit model->layoutChanged();
    table->setUpdatesEnabled(true);
}

void inkCell(QTableWidget *table, int row, int column, const char *token) {
    if (QTableWidgetItem *item = table->item(row, column)) item->setForeground(themeColour(token));
}

QLabel *makePaneHeading(const QString &text, QWidget *parent) {
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    setStyleRole(label, "paneHeading");
    return label;
}

QLabel *makeSummaryPanel(const char *tone, QWidget *parent) {
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    setStyleRole(label, "summaryPanel", tone);
    return label;
}

FormDialog makeFormDialog(QWidget *parent, const QString &title, int width, int height, int minWidth,
                          int minHeight) {
    auto *dialog = new QDialog(parent);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    fitWindowToScreen(dialog, width, height, minWidth, minHeight);
    auto *form = new QFormLayout(dialog);
    return {dialog, form};
}

namespace {

void addButtons(const FormDialog &form, QDialogButtonBox::StandardButtons buttons) {
    auto *box = new QDialogButtonBox(buttons, form.dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, form.dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, form.dialog, &QDialog::reject);
    form.form->addRow(box);
}

} // namespace

void addSaveCancel(const FormDialog &form) {
    addButtons(form, QDialogButtonBox::Save | QDialogButtonBox::Cancel);
}

void spaceFormOut(const FormDialog &form) {
    form.form->setContentsMargins(16, 16, 16, 16);
    form.form->setSpacing(10);
}

void addOkCancel(const FormDialog &form) {
    addButtons(form, QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
}

bool runFormDialog(const FormDialog &form) {
    const int result = Prompts::instance()->exec(form.dialog);
    form.dialog->deleteLater();
    return result == QDialog::Accepted;
}

bool runFormDialog(const FormDialog &form, const std::function<bool()> &save) {
    if (auto *box = form.dialog->findChild<QDialogButtonBox *>()) {
        QObject::disconnect(box, &QDialogButtonBox::accepted, form.dialog, &QDialog::accept);
        QObject::connect(box, &QDialogButtonBox::accepted, form.dialog, [dialog = form.dialog, save] {
            if (save()) dialog->accept();
        });
    }
    return runFormDialog(form);
}

QLineEdit *makeFormLine(const QString &objectName, const QString &placeholder, QWidget *parent) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(placeholder);
    return edit;
}

} // namespace quellora
