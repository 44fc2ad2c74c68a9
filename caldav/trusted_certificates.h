#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QSslCertificate>
#include <QString>
#include <QUrl>

// Certificates that no authority of the system vouches for (a home server's
// self-signed one), accepted by the user one server at a time: each is
// remembered by its SHA-256 fingerprint for the server it was shown for, and
// for no other.
namespace rolmena::caldav {

// What the user is shown before accepting a certificate.
struct CertificateInfo {
    QString server;       // the origin it was presented for
    QString fingerprint;  // SHA-256, "AB:CD:..."
    QString subject;      // its common name, or organisation
    QString issuer;
    QDateTime expires;

    // The question put to the user, in Portuguese.
    QString Question() const;
};
CertificateInfo DescribeCertificate(const QUrl& server, const QSslCertificate& certificate);

// "AB:CD:..." of the certificate's SHA-256 digest.
QString Sha256Fingerprint(const QSslCertificate& certificate);

class TrustedCertificates {
  public:
    // The fingerprint accepted for that server, empty when none.
    static QString Accepted(const QUrl& server);
    static void Accept(const QUrl& server, const QString& fingerprint);
    static void Forget(const QUrl& server);
};

}  // namespace rolmena::caldav
