/*
 * Answers the questions that callers ask of any exchange's result. Head::Header and ContentLength
 * read the final answer's header block. IsPassing sorts the failures worth another try from the
 * rest. Describe and SizeText put each failure into one Portuguese sentence. Describe takes its
 * numbers from the limits and detail that the client copies into the Outcome, so a message names
 * the very time or cap that was passed.
 */
#include "net/http.h"

namespace rolmena::net {

// A linear scan in header order, so with a repeated header only the first counts. A header that is
// present but empty gives the same empty array as one that is absent.
QByteArray Head::Header(QByteArrayView name) const {
    for (const auto& [key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0) {
            return value;
        }
    }
    return {};
}

// The trimmed text is read as a decimal number. Text that is not a number ("", "abc") and a
// negative one ("-5") both give -1, while "0" stays 0, so "no length given" and "no body" stay
// apart.
qint64 Head::ContentLength() const {
    const QByteArray text = Header("Content-Length").trimmed();
    bool ok = false;
    const qint64 length = text.toLongLong(&ok);
    return ok && length >= 0 ? length : -1;
}

// These five come from the network or the server's state. Every other failure, None included,
// comes from the request, the credentials, the certificate or the answer's content, and gives
// false.
bool IsPassing(Failure failure) {
    switch (failure) {
        case Failure::NoConnection:
        case Failure::Silent:
        case Failure::TooSlow:
        case Failure::BrokenAnswer:
        case Failure::ServerError:
            return true;
        default:
            return false;
    }
}

// Chooses the largest unit that divides the value exactly. 8388608 gives "8 MiB" and 65536 gives
// "64 KiB". 1536 is no whole KiB, so it stays "1536 bytes".
QString SizeText(qint64 bytes) {
    if (bytes >= 1024 * 1024 && bytes % (1024 * 1024) == 0) {
        return QString::number(bytes / (1024 * 1024)) + QStringLiteral(" MiB");
    }
    if (bytes >= 1024 && bytes % 1024 == 0) {
        return QString::number(bytes / 1024) + QStringLiteral(" KiB");
    }
    return QString::number(bytes) + QStringLiteral(" bytes");
}

namespace {

// Rounds up to whole seconds, so a limit is never shown as shorter than it was: 30000 gives "30
// segundos", 1500 gives "2 segundos", 1 gives "1 segundo".
QString Seconds(int milliseconds) {
    const int seconds = (milliseconds + 999) / 1000;
    return seconds == 1 ? QStringLiteral("1 segundo") : QString::number(seconds) + " segundos";
}

// Has a leading space so it can be appended to a sentence: " (HTTP 404)". It is used only for
// failures that come from a status code.
QString Status(const Outcome& outcome) {
    return QStringLiteral(" (HTTP ") + QString::number(outcome.head.status) + QLatin1Char(')');
}

}  // namespace

// The switch has a case for each Failure. The return after it covers an integer cast into the enum
// that matches none of them. The time and size messages read outcome.limits, which the client
// fills from the request's own limits when the exchange completes.
QString Describe(const Outcome& outcome) {
    switch (outcome.failure) {
        case Failure::None:
            return QString();
        case Failure::NoConnection:
            return QStringLiteral("Sem conexão com o servidor");
        case Failure::Silent:
            return QStringLiteral("O servidor ficou ") + Seconds(outcome.limits.silenceMs) +
                   QStringLiteral(" sem responder");
        case Failure::TooSlow:
            return QStringLiteral("O servidor não terminou a resposta em ") +
                   Seconds(outcome.limits.wholeMs);
        case Failure::HeaderTooLarge:
            return QStringLiteral("O cabeçalho da resposta do servidor passa de ") +
                   SizeText(outcome.limits.maxHeaderBytes);
        case Failure::TooLarge:
            return QStringLiteral("A resposta do servidor passa de ") +
                   SizeText(outcome.limits.maxBodyBytes);
        case Failure::BrokenAnswer:
            return QStringLiteral("A resposta do servidor veio cortada ou malformada");
        case Failure::Stopped:
            return QStringLiteral("A resposta do servidor não pôde ser lida");
        case Failure::UnexpectedAnswer:
            return QStringLiteral("O servidor respondeu outra coisa que não o pedido") +
                   Status(outcome);
        case Failure::UntrustedCertificate:
            return QStringLiteral("O certificado do servidor não foi aceito");
        case Failure::InvalidCertificate:
            return QStringLiteral("O certificado do servidor não é válido (") + outcome.detail +
                   QLatin1Char(')');
        case Failure::Redirected:
            return QStringLiteral("O servidor manda para outro endereço, que não foi seguido: ") +
                   outcome.detail;
        case Failure::InsecureRedirect:
            return QStringLiteral(
                       "O servidor manda para um endereço sem segurança (http://), que não foi "
                       "seguido: ") +
                   outcome.detail;
        case Failure::TooManyRedirects:
            return QStringLiteral("O servidor manda de endereço em endereço vezes demais");
        case Failure::NotAllowed:
            return QStringLiteral("O programa não se conecta a esse endereço: ") + outcome.detail;
        case Failure::WrongPassword:
            return QStringLiteral("O servidor recusou o usuário ou a senha");
        case Failure::Refused:
            return QStringLiteral("O servidor recusou o acesso") + Status(outcome);
        case Failure::NotFound:
            return QStringLiteral("O endereço não existe no servidor") + Status(outcome);
        case Failure::PreconditionFailed:
            return QStringLiteral("O recurso mudou no servidor") + Status(outcome);
        case Failure::ServerError:
            return QStringLiteral("O servidor teve um erro") + Status(outcome);
        case Failure::Rejected:
            return QStringLiteral("O servidor recusou o pedido") + Status(outcome);
    }
    return QString();
}

}  // namespace rolmena::net
