#pragma once

#include "ui/widgets/ColumnFit.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QList>
#include <QString>

#include <functional>

namespace quellora {

// One column of a register: its header, how it reads a record, how it takes its width, and the
// theme token of its ink (see ThemeTokens) when the record decides one.
// The readers' empty defaults are braced: GCC 12 stops with an internal error on "= nullptr"
// when a page lists its columns in a braced list.
template <class Record> struct RecordColumn {
    QString header;
    std::function<QString(const Record &)> text;
    ColumnFit fit = ColumnFit::Content;
    std::function<const char *(const Record &)> ink{nullptr};
    Qt::Alignment alignment = {};
    // A column the user sizes starts this wide (see fitColumnsToView); 0: sized by its contents.
    int startWidth = 0;
    // The ink of a record that carries a colour of its own (a grade's band), which no theme
    // token names; read when ink gives none.
    std::function<QColor(const Record &)> colour{nullptr};
};

// What every register model shares, whatever its record: the header and the roles a view asks.
class RecordTableModelBase : public QAbstractTableModel {
    Q_OBJECT

public:
    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // A header that names something the school may change, such as its currency.
    void setHeaderText(int column, const QString &text);
    // Sets a column's cells in the bold weight of the table's own font.
    void setColumnBold(int column, bool bold = true);
    // Every cell also shows its text as its tooltip, for registers whose long texts wrap.
    void setCellTooltips(bool shown) { m_cellTooltips = shown; }
    // A cell's text straight from its reader (row and column within the model), for the column
    // fit to measure every row of a register without a model index and a QVariant for each.
    QString cellTextAt(int row, int column) const { return cellText(row, column); }

protected:
    struct Header {
        QString text;
        ColumnFit fit;
        Qt::Alignment alignment;
        int startWidth;
        bool bold = false;
    };
    explicit RecordTableModelBase(QList<Header> headers, QObject *parent);

    virtual int recordCount() const = 0;
    virtual QString cellText(int row, int column) const = 0;
    // nullptr: the table's own ink.
    virtual const char *cellInk(int row, int column) const = 0;
    // Asked when cellInk gives none; invalid: the table's own ink.
    virtual QColor cellColour(int /*row*/, int /*column*/) const { return {}; }

private:
    QList<Header> m_headers;
    bool m_cellTooltips = false;
};

// A register: the records of one read, one row each in the order given, with its columns
// declared once. The page replaces the whole list, or reads it again in place, on every read;
// the model only presents it, so a row is also the index of its record.
template <class Record> class RecordTableModel : public RecordTableModelBase {
public:
    explicit RecordTableModel(QList<RecordColumn<Record>> columns, QObject *parent = nullptr)
        : RecordTableModelBase(headersOf(columns), parent), m_columns(std::move(columns)) {}

    void setRecords(QList<Record> records) {
        beginResetModel();
        m_records = std::move(records);
        endResetModel();
    }
    // The list read again in place by read(&records), which may keep records unchanged: a
    // refresh then reuses the list's storage and unchanged texts rather than building another.
    template <typename Read> void refreshRecords(Read read) {
        beginResetModel();
        read(&m_records);
        endResetModel();
    }
    const QList<Record> &records() const { return m_records; }
    // The record on a row; nullptr for a row outside the list.
    const Record *recordAt(int row) const {
        return row >= 0 && row < m_records.size() ? &m_records.at(row) : nullptr;
    }

protected:
    int recordCount() const override { return int(m_records.size()); }
    QString cellText(int row, int column) const override {
        return m_columns.at(column).text(m_records.at(row));
    }
    const char *cellInk(int row, int column) const override {
        const auto &ink = m_columns.at(column).ink;
        return ink ? ink(m_records.at(row)) : nullptr;
    }
    QColor cellColour(int row, int column) const override {
        const auto &colour = m_columns.at(column).colour;
        return colour ? colour(m_records.at(row)) : QColor();
    }

private:
    static QList<Header> headersOf(const QList<RecordColumn<Record>> &columns) {
        QList<Header> headers;
        headers.reserve(columns.size());
        for (const RecordColumn<Record> &column : columns)
            headers.append(Header{column.header, column.fit, column.alignment, column.startWidth});
        return headers;
    }

    QList<RecordColumn<Record>> m_columns;
    QList<Record> m_records;
};

} // namespace quellora
