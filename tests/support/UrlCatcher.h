#pragma once

// Links and files the program opens with the desktop's programs land here instead, for as long
// as the catcher lives: web addresses and local files alike.

#include <QDesktopServices>
#include <QList>
#include <QObject>
#include <QUrl>

namespace quellora::test {

class UrlCatcher : public QObject {
    Q_OBJECT

public:
    UrlCatcher() {
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::setUrlHandler(QLatin1String(scheme), this, "open");
    }
    ~UrlCatcher() override {
        for (const char *scheme : {"http", "https", "file"})
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    }
    QList<QUrl> opened;

public slots:
    void open(const QUrl &url) { opened << url; }
};

} // namespace quellora::test
