// What the page benches share: a word typed into a search box in one burst, key by key, and
// how many times the page read the database for it.
#pragma once

#include "core/database/SqliteHandle.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>

#include <functional>

namespace quellora::bench {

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

} // namespace quellora::bench
