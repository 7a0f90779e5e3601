/*
 * Makes TLS server certificates for tests by running the openssl tool, and can add the test CA to
 * the process's default TLS settings. Each accessor builds its result on first use and keeps it in
 * a function static, so later calls return the same object. Authorities and leaves are written to
 * one temporary folder, because signing a leaf reads the authority's .crt and .key from there by
 * name.
 */
#include <TestSupport/TestCertificates.h>

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QStringList>
#include <QTemporaryDir>

#include <stdexcept>

namespace Zarvel::Test {

namespace {

void RunOpenssl(const QString& folder, const QStringList& arguments) {
    QProcess openssl;
    openssl.setWorkingDirectory(folder);
    // Puts stderr into readAll(), so the exception carries openssl's own message.
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"), arguments);
    // waitForFinished is also false when the program can't be started or runs past 30 seconds.
    if (!openssl.waitForFinished(30000) || openssl.exitStatus() != QProcess::NormalExit || openssl.exitCode() != 0) {
        throw std::runtime_error("openssl failed: " + openssl.readAll().toStdString());
    }
}

QByteArray ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        throw std::runtime_error("cannot read " + path.toStdString());
    }
    return file.readAll();
}

// -nodes leaves the key unencrypted, so openssl asks for no passphrase and QSslKey can load the
// file without one.
const QStringList kEcKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2"};

void MakeAuthority(const QString& folder, const QString& name, const QString& commonName) {
    RunOpenssl(folder, QStringList{"req", "-x509"} + kEcKey +
                           QStringList{"-subj", "/CN=" + commonName, "-addext", "basicConstraints=critical,CA:TRUE",
                                       "-addext", "keyUsage=critical,keyCertSign,cRLSign", "-keyout",
                                       name + ".key", "-out", name + ".crt"});
}

ServerIdentity MakeLeaf(const QString& folder, const QString& authority, const QString& name,
                        const QString& commonName, const QString& altNames) {
    // With -CA and -CAkey, req -x509 signs with that authority instead of self-signing, so
    // MakeAuthority must have run for this name first.
    RunOpenssl(folder, QStringList{"req", "-x509", "-CA", authority + ".crt", "-CAkey", authority + ".key"} + kEcKey +
                           QStringList{"-subj", "/CN=" + commonName, "-addext", "subjectAltName=" + altNames,
                                       "-addext", "basicConstraints=CA:FALSE", "-addext",
                                       "extendedKeyUsage=serverAuth", "-keyout", name + ".key", "-out",
                                       name + ".crt"});
    return {QSslCertificate(ReadFile(folder + "/" + name + ".crt"), QSsl::Pem),
            QSslKey(ReadFile(folder + "/" + name + ".key"), QSsl::Ec, QSsl::Pem)};
}

// The private folder with the CA keys, kept for the process so leaves can be made later.
const QString& Folder() {
    // Static, so the folder lasts until the process exits and is then removed.
    static QTemporaryDir folder;
    if (!folder.isValid()) {
        throw std::runtime_error("no private folder for the test certificates");
    }
    static const QString path = folder.path();
    return path;
}

const QString& TrustedAuthority() {
    // Runs once: making the CA again would replace ca.key and ca.crt, and leaves signed earlier
    // would no longer chain to the new one.
    static const QString name = [] {
        MakeAuthority(Folder(), "ca", "Folvane test CA");
        return QStringLiteral("ca");
    }();
    return name;
}

}  // namespace

const ServerIdentity& TestCertificates::Leaf() {
    static const ServerIdentity leaf =
        MakeLeaf(Folder(), TrustedAuthority(), "leaf", "127.0.0.1", "IP:127.0.0.1,DNS:localhost");
    return leaf;
}

const ServerIdentity& TestCertificates::UntrustedLeaf() {
    // Carries the same host names as Leaf() but comes from another issuer, so a failure points at
    // the chain and not at the name.
    static const ServerIdentity leaf = [] {
        MakeAuthority(Folder(), "rogue", "Untrusted test CA");
        return MakeLeaf(Folder(), "rogue", "untrusted", "127.0.0.1", "IP:127.0.0.1,DNS:localhost");
    }();
    return leaf;
}

const ServerIdentity& TestCertificates::WrongHostLeaf() {
    // Issued by the same CA as Leaf(), so the chain holds, but its names don't cover 127.0.0.1.
    static const ServerIdentity leaf =
        MakeLeaf(Folder(), TrustedAuthority(), "other", "other.example", "DNS:other.example");
    return leaf;
}

const QSslCertificate& TestCertificates::Authority() {
    static const QSslCertificate authority(ReadFile(Folder() + "/" + TrustedAuthority() + ".crt"), QSsl::Pem);
    return authority;
}

TrustInThisProcess::TrustInThisProcess() {
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    previous_ = configuration.caCertificates();
    // Appended rather than replaced, so the CAs already in the list stay accepted.
    configuration.setCaCertificates(previous_ + QList<QSslCertificate>{TestCertificates::Authority()});
    QSslConfiguration::setDefaultConfiguration(configuration);
}

TrustInThisProcess::~TrustInThisProcess() {
    // Starts from the current default, so only the CA list is put back and other settings changed
    // meanwhile stay.
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setCaCertificates(previous_);
    QSslConfiguration::setDefaultConfiguration(configuration);
}

}  // namespace Zarvel::Test
