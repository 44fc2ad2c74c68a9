/*
 * Turns the address a user types into the address requests go to, and decides which addresses may
 * be contacted at all. ParseServerAddress checks the text in steps, each failure giving its own
 * Portuguese message, and ends with IsAllowedAddress, which in turn relies on IsThisComputer.
 * Origin comparison is left to the HTTP client, and MemberUrl and DecodedPath build and compare
 * addresses of resources inside a collection.
 */
#include "caldav/server_address.h"

#include <QHostAddress>

#include "net/http_client.h"

namespace rolmena::caldav {

QString Origin(const QUrl& url) {
    return net::HttpClient::Origin(url);
}

bool SameOrigin(const QUrl& a, const QUrl& b) {
    return Origin(a) == Origin(b);
}

bool IsThisComputer(const QUrl& url) {
    const QString host = url.host().toLower();
    if (host == QLatin1String("localhost")) {
        return true;
    }
    const QHostAddress address(host);
    return address == QHostAddress(QHostAddress::LocalHost) ||
           address == QHostAddress(QHostAddress::LocalHostIPv6);
}

bool IsAllowedAddress(const QUrl& url) {
    // Credentials are refused here as well, so an address that did not come through
    // ParseServerAddress is held to the same rule.
    if (!url.isValid() || url.host().isEmpty() || !url.userInfo().isEmpty()) {
        return false;
    }
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("https") ||
           (scheme == QLatin1String("http") && IsThisComputer(url));
}

std::variant<QUrl, AddressProblem> ParseServerAddress(const QString& typed) {
    const QString text = typed.trimmed();
    if (text.isEmpty()) {
        return AddressProblem{QStringLiteral("Escreva o endereço do servidor.")};
    }
    QUrl url = QUrl::fromUserInput(
        text.contains(QStringLiteral("://")) ? text : QStringLiteral("https://") + text);
    if (!url.isValid() || url.host().isEmpty() ||
        (url.scheme() != QLatin1String("https") && url.scheme() != QLatin1String("http"))) {
        return AddressProblem{QStringLiteral("\"") + text +
                              QStringLiteral("\" não é o endereço de um servidor.")};
    }
    // A password goes in its own field, never in an address that settings
    // and messages would show.
    if (!url.userInfo().isEmpty()) {
        return AddressProblem{
            QStringLiteral("Escreva o usuário e a senha nos seus campos, não no endereço.")};
    }
    if (!IsAllowedAddress(url)) {
        return AddressProblem{
            QStringLiteral("Sem https, só um servidor neste computador (localhost) é aceito: "
                           "a senha e a listagem passariam pela rede sem proteção.")};
    }
    url.setQuery(QString());
    url.setFragment(QString());
    if (url.path().isEmpty()) {
        url.setPath(QStringLiteral("/"));
    }
    return url;
}

QUrl MemberUrl(const QUrl& collection, const QString& name) {
    QUrl member = collection;
    // The path is taken still encoded, and TolerantMode keeps its escapes as they are;
    // toPercentEncoding also encodes "/", so collection "/cal" with name "a b/c" gives
    // "/cal/a%20b%2Fc", a single segment.
    QString path = collection.path(QUrl::FullyEncoded);
    if (!path.endsWith(QLatin1Char('/'))) {
        path += QLatin1Char('/');
    }
    member.setPath(path + QString::fromLatin1(QUrl::toPercentEncoding(name)), QUrl::TolerantMode);
    return member;
}

QString DecodedPath(const QUrl& url) {
    return url.path(QUrl::FullyDecoded);
}

}  // namespace rolmena::caldav
