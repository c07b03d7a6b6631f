/*
 * Runs the openssl command line to make keys and certificates in a temporary folder, then hands
 * them out as file paths or as a ready Qt TLS configuration. The constructor does all the making,
 * so ok() has to be checked before anything else is used. A test server takes
 * serverConfiguration(), while the client side calls trustAuthority() before it connects. The
 * files last only as long as the object, which must therefore outlive whatever still reads them by
 * path.
 */
#pragma once

// A certificate authority of the test's own, made afresh in a temporary folder with the
// openssl tool: a server certificate it signed for 127.0.0.1, and a self-signed "rogue" one
// nobody trusts. trustAuthority() makes this process (only) trust the authority.

#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QStringList>
#include <QTemporaryDir>

namespace quellora::test {

class TestCertificates {
public:
    TestCertificates() {
        if (!m_dir.isValid()) return;
        // Signing a request with x509 does not carry extensions over by default, so the addresses
        // a client matches against the certificate come from this file.
        writeText(QStringLiteral("server.ext"), "subjectAltName=IP:127.0.0.1,DNS:localhost\n"
                                                "basicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n");
        // Without -nodes openssl would ask for a passphrase to encrypt each key, and the run has
        // nobody to type one.
        const QStringList ec{QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                             QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
        m_ok = openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                       QStringList{
                           QStringLiteral("-keyout"), path("ca.key"), QStringLiteral("-out"), path("ca.pem"),
                           QStringLiteral("-days"), QStringLiteral("3650"), QStringLiteral("-subj"),
                           QStringLiteral("/CN=Quellora Test Authority"), QStringLiteral("-addext"),
                           QStringLiteral("basicConstraints=critical,CA:TRUE"), QStringLiteral("-addext"),
                           QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")}) &&
               openssl(QStringList{QStringLiteral("req")} + ec +
                       QStringList{QStringLiteral("-keyout"), path("server.key"), QStringLiteral("-out"),
                                   path("server.csr"), QStringLiteral("-subj"),
                                   QStringLiteral("/CN=127.0.0.1")}) &&
               openssl({QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                        path("server.csr"), QStringLiteral("-CA"), path("ca.pem"), QStringLiteral("-CAkey"),
                        path("ca.key"), QStringLiteral("-CAcreateserial"), QStringLiteral("-out"),
                        path("server.pem"), QStringLiteral("-days"), QStringLiteral("3650"),
                        QStringLiteral("-extfile"), path("server.ext")}) &&
               openssl(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ec +
                       QStringList{QStringLiteral("-keyout"), path("rogue.key"), QStringLiteral("-out"),
                                   path("rogue.pem"), QStringLiteral("-days"), QStringLiteral("3650"),
                                   QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1")});
    }

    bool ok() const { return m_ok; }
    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }
    QString authorityFile() const { return path("ca.pem"); }
    // The server's certificate and key files: the authority's, or the rogue's.
    QString certificateFile(bool rogue = false) const { return path(rogue ? "rogue.pem" : "server.pem"); }
    QString keyFile(bool rogue = false) const { return path(rogue ? "rogue.key" : "server.key"); }

    QSslConfiguration serverConfiguration(bool rogue = false) const {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        // value(0) gives a null certificate when the file yields none, where indexing the empty
        // list would be out of range.
        configuration.setLocalCertificate(QSslCertificate::fromPath(certificateFile(rogue)).value(0));
        QFile key(keyFile(rogue));
        // The algorithm named here has to match the key type the constructor asks openssl for.
        if (key.open(QIODevice::ReadOnly)) configuration.setPrivateKey(QSslKey(&key, QSsl::Ec));
        // Concerns only the server's side: it asks its clients for no certificate, and their check
        // of the server is unaffected.
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
        return configuration;
    }

    // From now on this process trusts the authority, as it trusts the system's.
    void trustAuthority() const {
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificates(QSslCertificate::fromPath(authorityFile()));
        // Connections already made keep their old configuration, so this has to come before the
        // client connects.
        QSslConfiguration::setDefaultConfiguration(configuration);
    }

private:
    bool openssl(const QStringList &arguments) {
        QProcess process;
        process.start(QStringLiteral("openssl"), arguments);
        // Also false when the tool cannot be started or runs past 30 seconds; the exit code means
        // something only after a normal exit.
        return process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit &&
               process.exitCode() == 0;
    }
    void writeText(const QString &name, const QByteArray &text) {
        QFile file(m_dir.filePath(name));
        if (file.open(QIODevice::WriteOnly)) file.write(text);
    }

    QTemporaryDir m_dir;
    bool m_ok = false;
};

} // namespace quellora::test
