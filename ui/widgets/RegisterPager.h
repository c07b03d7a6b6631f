#pragma once

#include <QList>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;

namespace quellora {

// The paging row under a register that is read a page at a time: "« First", "‹ Prev",
// "Page 1 of 1", "Next ›", "Last »" and, when more than one size is offered, a "Rows per page:"
// chooser. The page asks the pager which rows to read (offset, pageSize), reads them and the
// total in SQL, and tells the pager the total (setTotal); the pager asks for another read
// (pageChanged) when the user turns the page or changes its size.
class RegisterPager : public QWidget {
    Q_OBJECT

public:
    RegisterPager(QList<int> pageSizes, int pageSize, QWidget *parent = nullptr);

    int pageSize() const { return m_pageSize; }
    int currentPage() const { return m_page; }
    int offset() const { return m_page * m_pageSize; }
    int total() const { return m_total; }
    int pageCount() const;

    // The total of rows that pass the register's filters, as of the read just done. A page
    // beyond the last (the list got shorter) moves to the last one: true when it moved, and
    // the page must be read again.
    bool setTotal(int total);
    // Back to the first page without a read, for a new search or filter.
    void rewind() { m_page = 0; }
    // Shows the page when it exists and asks for its read.
    void goToPage(int page);

    QPushButton *firstButton() const { return m_first; }
    QPushButton *previousButton() const { return m_previous; }
    QPushButton *nextButton() const { return m_next; }
    QPushButton *lastButton() const { return m_last; }
    QLabel *pageLabel() const { return m_label; }
    QComboBox *pageSizeBox() const { return m_sizes; }

signals:
    // The page or its size changed: read offset() and pageSize() now.
    void pageChanged();

private:
    void showState();

    QList<int> m_pageSizes;
    int m_pageSize;
    int m_page = 0;
    int m_total = 0;
    QComboBox *m_sizes = nullptr;
    QPushButton *m_first;
    QPushButton *m_previous;
    QLabel *m_label;
    QPushButton *m_next;
    QPushButton *m_last;
};

} // namespace quellora
