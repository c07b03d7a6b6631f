#pragma once

#include <QString>
#include <QStringList>

namespace quellora {

// A gateway key or password as it may be shown or logged: eight bullets, with the first six
// and last four characters around them only when the key has 20 characters or more, so that
// what shows of a short key is never most of it. Blanks around the key do not count; an
// empty key gives the empty text.
QString maskSecret(const QString &secret);

// The text with every occurrence of each secret (trimmed, six characters or more) replaced
// by its mask: for texts that quote a peer, which may echo back the key it was sent.
QString withSecretsMasked(QString text, const QStringList &secrets);

} // namespace quellora
