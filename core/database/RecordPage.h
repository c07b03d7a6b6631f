#pragma once

#include <QList>

namespace quellora {

// Which rows of a register to read: a register a school keeps for years is read a page at a
// time in SQL, so a page costs what it shows, not what the school holds.
struct PageWindow {
    int offset = 0;
    int limit = 100;
};

// One page of a register: its rows, in the register's order, and how many rows pass the
// register's filters in all.
template <class Record> struct RecordPage {
    QList<Record> rows;
    int total = 0;
};

} // namespace quellora
