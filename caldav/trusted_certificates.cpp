/*
 * Describes a certificate that no system authority vouches for, and remembers, per server origin,
 * the SHA-256 fingerprint the user accepted for it. DescribeCertificate gathers the fields that
 * Question puts to the user. Accept stores the fingerprint under a key built from the origin;
 * Accepted reads it back, giving empty when nothing is stored, and Forget removes it. Each write
 * is synced straight away, so the stored value reaches the settings file before the call returns.
 */
#include "caldav/trusted_certificates.h"

#include <QCryptographicHash>
#include <QLocale>

#include "caldav/program_settings.h"
#include "caldav/server_address.h"

namespace rolmena::caldav {

namespace {

QString SettingsKey(const QUrl& server) {
    // The origin holds ":" and "/", which the settings file would read as
    // groups: kept as one key, encoded.
    return QStringLiteral("caldav-trust/") +
           QString::fromLatin1(QUrl::toPercentEncoding(Origin(server)));
}

QString FirstOf(const QStringList& values) {
    return values.isEmpty() ? QString() : values.front();
}

// The common name is used when present, otherwise the organisation; the result is empty when the
// certificate has neither.
QString NameOf(const QSslCertificate& certificate, bool issuer) {
    const auto info = [&](QSslCertificate::SubjectInfo field) {
        return FirstOf(issuer ? certificate.issuerInfo(field) : certificate.subjectInfo(field));
    };
    QString name = info(QSslCertificate::CommonName);
    if (name.isEmpty()) {
        name = info(QSslCertificate::Organization);
    }
    return name;
}

}  // namespace

QString Sha256Fingerprint(const QSslCertificate& certificate) {
    // The 32 digest bytes become uppercase hex pairs joined by ':', which is 95 characters.
    return QString::fromLatin1(certificate.digest(QCryptographicHash::Sha256).toHex(':').toUpper());
}

CertificateInfo DescribeCertificate(const QUrl& server, const QSslCertificate& certificate) {
    return {Origin(server), Sha256Fingerprint(certificate), NameOf(certificate, false),
            NameOf(certificate, true), certificate.expiryDate()};
}

QString CertificateInfo::Question() const {
    // Only the date part of the expiry is shown, in Brazilian Portuguese short form; the time is
    // dropped.
    const QLocale portuguese(QLocale::Portuguese, QLocale::Brazil);
    return QStringLiteral("O certificado do servidor ") + server +
           QStringLiteral(" não é garantido por nenhuma autoridade deste computador.\n\n") +
           QStringLiteral("Emitido para: ") + subject + QLatin1Char('\n') +
           QStringLiteral("Emitido por: ") + issuer + QLatin1Char('\n') +
           QStringLiteral("Válido até: ") +
           portuguese.toString(expires.date(), QLocale::ShortFormat) + QLatin1Char('\n') +
           QStringLiteral("Impressão digital SHA-256:\n") + fingerprint +
           QStringLiteral("\n\nConfira a impressão digital no próprio servidor. ") +
           QStringLiteral("Confiar neste certificado para este servidor?");
}

QString TrustedCertificates::Accepted(const QUrl& server) {
    // When no key is stored, the invalid QVariant converts to an empty string, which is the "none"
    // that callers test for.
    return ProgramSettings().value(SettingsKey(server)).toString();
}

void TrustedCertificates::Accept(const QUrl& server, const QString& fingerprint) {
    QSettings settings = ProgramSettings();
    settings.setValue(SettingsKey(server), fingerprint);
    settings.sync();
}

void TrustedCertificates::Forget(const QUrl& server) {
    QSettings settings = ProgramSettings();
    settings.remove(SettingsKey(server));
    settings.sync();
}

}  // namespace rolmena::caldav
