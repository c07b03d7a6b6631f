#pragma once

#include <QMetaType>
#include <QString>

namespace quellora {

// One title of the library's catalogue (table library_books), keyed by its ISBN. The scanner
// service carries it in a signal, hence the meta-type.
struct LibraryBookRecord {
    int id = 0;
    QString isbn;
    QString title;
    QString author;
    QString category;
    int total_copies = 1;
    int available_copies = 1;
};

// One loan of a copy to a learner (table book_loans), with the title and the learner's name
// and admission number joined in for the desk's list.
struct BookLoanRecord {
    int id = 0;
    int book_id = 0;
    QString title;
    int student_id = 0;
    QString student_name;
    QString admission_no;
    QString borrow_date;
    QString due_date;
    QString return_date;
    QString status;
};

} // namespace quellora

Q_DECLARE_METATYPE(quellora::LibraryBookRecord)
