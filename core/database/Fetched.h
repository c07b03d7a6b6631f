#pragma once

#include "core/database/EngineWords.h"

#include <QString>

#include <optional>
#include <utility>

namespace quellora {

// A value asked of a read that failed. In a test or bench run (failedReadValuesEndRun), and in
// a build with assertions, it ends the program with the read's reason, so a broken reader cannot
// pass for an empty one. A school's running program logs it under quellora.fetched and goes on
// with the empty value: ending it would lose the user's unsaved work over a figure.
void valueOfFailedRead(const QString &why);
// Makes valueOfFailedRead end the program from now on; the test and bench programs call it
// before anything else runs.
void failedReadValuesEndRun();

// Why a Fetched that no read has filled holds nothing ("not read").
QString notReadText();

// What a reader that can fail answers: the value it read, or why it could not read it. An empty
// list, a zero or a default setting is never also the sign of a failure, so no caller can take a
// failed read for a school with nothing in it; the compiler holds every caller to looking, as no
// error pointer left out by default could. why() is a sentence for the desk's message (the
// engine's own words go to the log where the failure arose); a portal route answers its own
// sentence (lanReadFailureText) instead. A failure of a statement carries its trouble with it
// (trouble()), so a caller asks the kind, never the words.
template <typename T> class [[nodiscard]] Fetched {
public:
    // Nothing read yet: a failure until a read fills it, never a zero or an empty list that
    // would pass for what the school holds.
    Fetched() : Fetched(T(), notReadText(), false) {}
    static Fetched rows(T value) { return Fetched(std::move(value), QString(), true); }
    // A reason is always given: an empty one still reads as a failure.
    static Fetched failed(QString why, std::optional<EngineTrouble> trouble = std::nullopt) {
        if (why.isEmpty()) why = QStringLiteral("The records could not be read.");
        Fetched read(T(), std::move(why), false);
        read.m_trouble = trouble;
        return read;
    }
    static Fetched failed(const Failure &failure) { return failed(failure.text, failure.trouble); }

    bool ok() const { return m_ok; }
    // Only a read that succeeded has a value; asking a failed one is a programming error (see
    // valueOfFailedRead).
    const T &value() const & {
        if (!m_ok) valueOfFailedRead(m_why);
        return m_value;
    }
    T value() && {
        if (!m_ok) valueOfFailedRead(m_why);
        return std::move(m_value);
    }
    const QString &why() const { return m_why; }
    // The trouble of the statement whose failure this is; none for a refusal in the program's
    // own words (and for a read that succeeded).
    std::optional<EngineTrouble> trouble() const { return m_trouble; }
    Failure failure() const { return {m_why, m_trouble}; }

private:
    Fetched(T value, QString why, bool ok) : m_value(std::move(value)), m_why(std::move(why)), m_ok(ok) {}

    T m_value;
    QString m_why;
    std::optional<EngineTrouble> m_trouble;
    bool m_ok = false;
};

// What a screen shows for a text it could not read: the dash, never a default that would read
// as the school's own.
QString shownOrDash(const Fetched<QString> &read);

// The failure of one read carried over to a reader of another type.
template <typename T, typename U> Fetched<T> failedAs(const Fetched<U> &read) {
    return Fetched<T>::failed(read.failure());
}

} // namespace quellora
