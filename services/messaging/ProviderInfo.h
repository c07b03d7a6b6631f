#pragma once

#include <QString>

namespace quellora {

// One provider the settings page offers for a channel.
struct ProviderInfo {
    QString id;               // the id stored in the gateway settings
    QString name;             // shown to the user
    QString channel;          // "SMS", "WHATSAPP" or "EMAIL"
    QString region;           // a two-letter country code, or "ALL"
    bool recommended = false; // for the country the catalogue was asked for
    QString description;
    QString endpoint; // API address or SMTP host; empty for a server the school names itself
    QString website;
};

} // namespace quellora
