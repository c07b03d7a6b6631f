#pragma once

#include <QString>
#include <QStringView>

namespace quellora {

// A payment's channel with its reference, written in shape (%1 the channel, %2 the reference), or
// the channel alone when the payment carries no reference: a Mobile Money payment posted without
// its code reads "Mobile Money", never "Mobile Money ()".
inline QString channelWithReference(const QString &channel, const QString &reference,
                                    QStringView shape = u"%1 (%2)") {
    const QString code = reference.trimmed();
    return code.isEmpty() ? channel : shape.toString().arg(channel, code);
}

} // namespace quellora
