#pragma once

#include <QList>
#include <QSslCertificate>
#include <QSslKey>

namespace Zarvel::Test {

// A server's certificate and key.
struct ServerIdentity {
    QSslCertificate certificate;
    QSslKey key;
};

// A private test CA and server leaves, made once per process with the openssl command in a
// private folder. Nothing touches the system's certificate store.
class TestCertificates {
public:
    // For 127.0.0.1 and localhost, signed by the test CA.
    static const ServerIdentity& Leaf();
    // For 127.0.0.1, signed by a second CA that nobody trusts.
    static const ServerIdentity& UntrustedLeaf();
    // Signed by the test CA, but only for another host.
    static const ServerIdentity& WrongHostLeaf();
    static const QSslCertificate& Authority();
};

// Trusts the test CA in this process while it exists, on top of the previous defaults.
class TrustInThisProcess {
public:
    TrustInThisProcess();
    ~TrustInThisProcess();
    TrustInThisProcess(const TrustInThisProcess&) = delete;
    TrustInThisProcess& operator=(const TrustInThisProcess&) = delete;

private:
    QList<QSslCertificate> previous_;
};

}  // namespace Zarvel::Test
