// What the page benches share: the room a page has on a laptop's screen, a word typed into a
// search box in one burst, key by key, and how many times the page read the database for it.
#pragma once

#include "bench/BenchSupport.h"
#include "core/database/SqliteHandle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QSize>

#include <functional>

namespace quellora::bench {

// The room the main window leaves a page on a 1366 x 768 screen.
inline const QSize kLaptopPage(1366 - 244, 768 - 128);

// The statements the burst ran against those of the same word set at once: 1 when the page
// read once for the burst, the number of keys when it read once per key. answered tells when
// the page shows the word's result; the wait gives up after five seconds.
inline double readsForTypedBurst(QLineEdit *search, const QSqlDatabase &db, const QString &word,
                                 const std::function<bool()> &answered) {
    int once = 0;
    {
        const SqliteStatementCounter counter(db);
        search->setText(word);
        once = counter.statements();
    }
    search->clear();
    QApplication::processEvents();
    const SqliteStatementCounter counter(db);
    for (const QChar c : word) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(search, &press);
    }
    QElapsedTimer limit;
    limit.start();
    while (!answered() && limit.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return once > 0 ? double(counter.statements()) / once : -1.0;
}

// Types the word in one burst and notes how many reads the page made of it, as readsForTypedBurst
// counts them.
inline void noteTypedBurst(Report &report, QLineEdit *search, const QSqlDatabase &db, const QString &word) {
    search->clear();
    QApplication::processEvents();
    const double reads = readsForTypedBurst(search, db, word, [&] { return search->text() == word; });
    report.note(QStringLiteral("reads for the %1 keys of \"%2\" typed in one burst: %3")
                    .arg(word.size())
                    .arg(word)
                    .arg(reads, 0, 'f', 1));
}

} // namespace quellora::bench
