#pragma once

// Another desk writes one of the school's settings (its closing moving the term or the year on)
// while the desk under test has its next question open, through a connection of its own to the
// file. The desk's questions go back to answering unchanged when this goes.

#include "support/OtherConnection.h"
#include "support/ScriptedPrompts.h"

#include <QSqlQuery>
#include <QString>

namespace quellora::test {

class SettingMovedWhileAsked {
public:
    SettingMovedWhileAsked(ScriptedPrompts &prompts, const QString &databasePath, const QString &key,
                           const QString &value)
        : m_prompts(prompts), m_otherDesk(databasePath) {
        m_prompts.whileAsking = [this, key, value](const QString &) {
            if (m_moved) return;
            QSqlQuery write(m_otherDesk.db());
            write.prepare(QStringLiteral("UPDATE school_settings SET value = ? WHERE key = ?"));
            write.addBindValue(value);
            write.addBindValue(key);
            m_moved = write.exec() && write.numRowsAffected() == 1;
        };
    }
    ~SettingMovedWhileAsked() { m_prompts.whileAsking = nullptr; }
    SettingMovedWhileAsked(const SettingMovedWhileAsked &) = delete;
    SettingMovedWhileAsked &operator=(const SettingMovedWhileAsked &) = delete;

    bool ready() const { return m_otherDesk.ok(); }
    // Whether the other desk's write was made while a question was open.
    bool moved() const { return m_moved; }

private:
    ScriptedPrompts &m_prompts;
    OtherConnection m_otherDesk;
    bool m_moved = false;
};

} // namespace quellora::test
