#pragma once

class QFrame;
class QPushButton;
class QString;
class QWidget;

namespace quellora {

// The green card with which the sign-in and registration windows offer another way in: a title,
// a line of text and one button, which the card takes into its row.
QFrame *makeWelcomeCard(const QString &objectName, const QString &title, const QString &text,
                        QPushButton *action, QWidget *parent);

} // namespace quellora
