#include "ui/widgets/RecordTables.h"

#include "ui/widgets/ChosenRow.h"
#include "ui/widgets/ColumnFit.h"
#include "ui/widgets/FormDiscard.h"
#include "ui/widgets/FormGuards.h"
#include "ui/widgets/LearnerChoiceBox.h"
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
#include <QVarLengthArray>

namespace quellora {

namespace {

// A register cell that knows what was put on it besides its text (an ink, an id). A refill
// compares the text and leaves an unchanged one alone; what a refill's marks put on again is
// left alone too, and only what they leave out is taken off. Put back as new, a cell would cost
// two allocations and a free, and its marks as many again.
class RecordCell : public QTableWidgetItem {
public:
    static constexpr int kType = QTableWidgetItem::UserType + 1;

    // The base constructor stores the text through its own setData, not this one's.
    explicit RecordCell(const QString &text) : QTableWidgetItem(text, kType), m_text(text) {}

    void setData(int role, const QVariant &value) override {
        if (role == Qt::DisplayRole || role == Qt::EditRole) {
            m_text = value.toString();
        } else {
            if (!m_roles.contains(role)) m_roles.append(role);
            if (m_waiting && !m_marked.contains(role)) m_marked.append(role);
        }
        QTableWidgetItem::setData(role, value);
    }
    QTableWidgetItem *clone() const override { return new RecordCell(*this); }
    QVariant data(int role) const override {
        if (role != Qt::ToolTipRole || m_roles.contains(role)) return QTableWidgetItem::data(role);
        const QTableWidget *table = tableWidget();
        const QTableWidgetItem *header = table ? table->horizontalHeaderItem(column()) : nullptr;
        return header ? wholeNameTip(ColumnFit(header->data(ColumnFitRole).toInt()), m_text) : QVariant();
    }

    bool shows(const QString &text) const { return m_text == text; }

    // Shows the text; true when the cell carries something of the last read, which then waits
    // for the fill's marks (see settle).
    bool show(const QString &text, const QTableWidgetItem &blank) {
        if (flags() != blank.flags()) {
            QTableWidgetItem::operator=(blank);
            m_roles.clear();
            m_text = text;
            QTableWidgetItem::setData(Qt::DisplayRole, text);
        } else if (m_text != text) {
            m_text = text;
            QTableWidgetItem::setData(Qt::DisplayRole, text);
        }
        if (m_roles.isEmpty()) return false;
        m_waiting = true;
        m_marked.clear();
        return true;
    }

    // After the fill's marks: what they did not put on again is taken off.
    void settle() {
        m_waiting = false;
        for (int role : std::as_const(m_roles))
            if (!m_marked.contains(role)) QTableWidgetItem::setData(role, QVariant());
        m_roles = m_marked;
    }

private:
    QString m_text;
    // The roles besides the text that hold something, and those the marks of the fill under way
    // put on again.
    QVarLengthArray<int, 2> m_roles;
    QVarLengthArray<int, 2> m_marked;
    bool m_waiting = false;
};

const char *const kFilledFonts = "quelloraFilledFonts";

QString fontsOf(const QTableWidget *table) {
    return table->font().key() + QLatin1Char('|') + table->horizontalHeader()->font().key();
}

// Whether the table holds exactly these texts, each in a register cell, in the fonts of its last
// fill: a refill then changes no row and no width, only what was put on its cells.
bool alreadyShows(const QTableWidget *table, const QList<QStringList> &rows) {
    if (table->rowCount() != rows.size() || table->property(kFilledFonts).toString() != fontsOf(table))
        return false;
    const int columns = table->columnCount();
    for (int r = 0; r < rows.size(); ++r) {
        const QStringList &texts = rows.at(r);
        for (int c = 0; c < columns; ++c) {
            const QTableWidgetItem *item = table->item(r, c);
            if (c >= texts.size()) {
                if (item) return false;
            } else if (!item || item->type() != RecordCell::kType ||
                       !static_cast<const RecordCell *>(item)->shows(texts.at(c))) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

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
    // One line a row, cut at a character, as makeRecordTable's.
    table->setWordWrap(false);
    table->setSortingEnabled(false);
    table->verticalHeader()->hide();
    chooseRowsByArrowKeys(table);
    fitColumnsToView(table, stretchColumn, look.textFloor);
    return table;
}

void fillRecordTable(QTableWidget *table, const QList<QStringList> &rows) {
    fillRecordTable(table, rows, {});
}

void fillRecordTable(QTableWidget *table, const QList<QStringList> &rows, const std::function<void()> &mark) {
    QAbstractItemModel *model = table->model();
    // A selection belongs to the rows of the last read, which are gone; cleared before the change
    // of layout, which would carry it over to whatever rows take their places.
    table->selectionModel()->reset();
    // The same rows read again change no row and no width: no relayout and no new fit.
    const bool sameRows = alreadyShows(table, rows);
    if (!sameRows) {
        // One relayout instead of one per cell: a boarding register has thousands of rows.
        table->setUpdatesEnabled(false);
        // Told as a change of layout, so the columns are fitted to the new texts once they are
        // all in.
        emit model->layoutAboutToBeChanged();
        table->setRowCount(int(rows.size()));
    }
    {
        // Every cell is replaced, and the change of layout (or a repaint) tells the view of them
        // all at once; told cell by cell, the view would look up each one. A cell already there
        // is reused, so a refresh of a long register neither makes nor deletes thousands of items.
        const QSignalBlocker quiet(model);
        const QTableWidgetItem blank;
        const int columns = table->columnCount();
        QList<RecordCell *> waiting;
        for (int r = 0; r < rows.size(); ++r) {
            const QStringList &texts = rows.at(r);
            for (int c = 0; c < columns; ++c) {
                QTableWidgetItem *item = table->item(r, c);
                if (c >= texts.size()) {
                    table->setItem(r, c, nullptr);
                } else if (item && item->type() == RecordCell::kType) {
                    auto *cell = static_cast<RecordCell *>(item);
                    if (cell->show(texts.at(c), blank)) waiting << cell;
                } else if (item) {
                    *item = blank;
                    item->setText(texts.at(c));
                } else {
                    table->setItem(r, c, new RecordCell(texts.at(c)));
                }
            }
        }
        if (mark) mark();
        for (RecordCell *cell : std::as_const(waiting))
            cell->settle();
    }
    if (sameRows) {
        table->viewport()->update();
        return;
    }
    emit model->layoutChanged();
    table->setProperty(kFilledFonts, fontsOf(table));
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

QLabel *makeReadFailureNotice(const QString &text, const QString &objectName, QWidget *parent) {
    auto *notice = new QLabel(text, parent);
    notice->setObjectName(objectName);
    notice->setTextFormat(Qt::PlainText);
    notice->setWordWrap(true);
    setStyleRole(notice, "chip", "danger");
    notice->hide();
    return notice;
}

void showReadFailure(QLabel *notice, const QString &error) {
    // A failed read's text is already a sentence; the database's own words are in the log.
    notice->setToolTip(error);
    notice->setVisible(!error.isEmpty());
}

FormDialog makeFormDialog(QWidget *parent, const QString &title, int width, int height, int minWidth,
                          int minHeight) {
    auto *dialog = new QDialog(parent);
    dialog->setWindowTitle(title);
    dialog->setModal(true);
    fitWindowToScreen(dialog, width, height, minWidth, minHeight);
    auto *form = new QFormLayout(dialog);
    askBeforeDiscarding(dialog);
    return {dialog, form};
}

namespace {

void addButtons(const FormDialog &form, QDialogButtonBox::StandardButtons buttons) {
    auto *box = new QDialogButtonBox(buttons, form.dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, form.dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, form.dialog,
                     [dialog = form.dialog] { cancelForm(dialog); });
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
    return runFormDialog(form, [] { return true; });
}

bool runFormDialog(const FormDialog &form, const std::function<bool()> &save) {
    // Also a form whose dialog was not made by makeFormDialog.
    askBeforeDiscarding(form.dialog);
    if (auto *box = form.dialog->findChild<QDialogButtonBox *>()) {
        QObject::disconnect(box, &QDialogButtonBox::accepted, form.dialog, &QDialog::accept);
        QObject::connect(box, &QDialogButtonBox::accepted, form.dialog, [dialog = form.dialog, save] {
            if (checkTypedFigures(dialog) && checkLearnersChosen(dialog) && checkChoicesMade(dialog) &&
                save())
                dialog->accept();
        });
    }
    const int result = Prompts::instance()->exec(form.dialog);
    form.dialog->deleteLater();
    return result == QDialog::Accepted;
}

QLineEdit *makeFormLine(const QString &objectName, const QString &placeholder, QWidget *parent) {
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setPlaceholderText(placeholder);
    return edit;
}

} // namespace quellora
