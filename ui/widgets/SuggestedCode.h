#pragma once

#include "core/database/Fetched.h"

#include <QPointer>
#include <QString>

class QLineEdit;

namespace quellora {

// A number the store gives a new record (a voucher number, an item code), suggested in the
// form's box for the person to keep or change. The suggestion is only shown: another desk or a
// phone may take it before this form is saved, so a kept suggestion is saved blank and the
// store numbers the record under its own write lock.
class SuggestedCode {
public:
    // Shows the suggestion in line; one that could not be read is said in the box (its
    // placeholder and tooltip, "what" naming it), never guessed.
    SuggestedCode(QLineEdit *line, const Fetched<QString> &suggestion, const QString &what);

    // The number to save: blank while the box is blank or still holds the suggestion, else
    // what was typed.
    QString toSave() const;

private:
    QPointer<QLineEdit> m_line;
    QString m_suggested;
};

} // namespace quellora
