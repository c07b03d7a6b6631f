#include "ui/widgets/SuggestedCode.h"

#include "ui/widgets/UnreadRecords.h"

#include <QLineEdit>

namespace quellora {

SuggestedCode::SuggestedCode(QLineEdit *line, const Fetched<QString> &suggestion, const QString &what)
    : m_line(line) {
    if (suggestion.ok()) {
        m_suggested = suggestion.value();
        line->setText(m_suggested);
        return;
    }
    line->clear();
    // Short enough to show whole in a form's box; the tooltip says which number and why.
    line->setPlaceholderText(QStringLiteral("Could not be read; numbered on saving"));
    line->setToolTip(unreadRecordsText(QStringLiteral("next ") + what, suggestion.failure()));
}

QString SuggestedCode::toSave() const {
    const QString typed = m_line ? m_line->text().trimmed() : QString();
    return typed == m_suggested ? QString() : typed;
}

} // namespace quellora
