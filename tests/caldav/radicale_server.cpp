/*
 * Runs a private Radicale server as a child process for the tests, and talks to it through curl, a
 * client separate from the program under test. The constructor prepares everything once: a
 * self-signed certificate with openssl, its fingerprint, an htpasswd-style users file and a free
 * port; `available_` is set only when all of these worked. Start launches radicale with options on
 * its command line only, and reads its stderr into `log_` until it says it is ready. Log,
 * Responses and WaitForResponses count answered requests in that log. Curl parses curl's output
 * into status, headers and body, and the request helpers build on it.
 */
#include "radicale_server.h"

#include "support/virtual_display.h"

#include <QDeadlineTimer>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>
#include <QXmlStreamReader>
#include <fstream>

#include <sys/prctl.h>

#include <csignal>

namespace rolmena::testing {

namespace {

// Converts through the narrow std::string form of the path.
QString Path(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

// Runs a program to its end; its standard output, or nothing when it failed.
std::optional<QByteArray> Run(const QString& program, const QStringList& arguments,
                              const QByteArray& input = {}) {
    // Waits up to 10 s for the start and 60 s for the end. The whole input is written at once and
    // the channel is then closed, so a program reading stdin (openssl passwd -stdin) sees its end.
    // A crash or a nonzero exit code gives nullopt, and stderr is not returned.
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(10000)) {
        return std::nullopt;
    }
    process.write(input);
    process.closeWriteChannel();
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit ||
        process.exitCode() != 0) {
        return std::nullopt;
    }
    return process.readAllStandardOutput();
}

// Listening on port 0 lets the system choose a free port. The probe closes on return, so radicale
// can bind the port later. A result of 0 means no port was found, and it makes the server
// unavailable.
int FreePort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) {
        return 0;
    }
    return probe.serverPort();
}

// Picks the password when `password` is true and the user name otherwise, as UTF-8.
QString Text(const DavUser& user, bool password) {
    return QString::fromUtf8(password ? user.password : user.name);
}

}  // namespace

// Every early return below leaves `available_` false. The collections folder is made even when
// radicale or openssl is missing.
RadicaleServer::RadicaleServer(const std::filesystem::path& directory) : directory_(directory) {
    std::filesystem::create_directories(directory_ / "collections");
    if (QStandardPaths::findExecutable(QStringLiteral("radicale")).isEmpty() ||
        QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()) {
        return;
    }
    certificate_ = directory_ / "cert.pem";
    // A self-signed certificate for this computer's addresses, as a home
    // server would have.
    if (!Run(QStringLiteral("openssl"),
             {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
              QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
              QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
              QStringLiteral("-keyout"), Path(directory_ / "key.pem"), QStringLiteral("-out"),
              Path(certificate_), QStringLiteral("-days"), QStringLiteral("30"),
              QStringLiteral("-subj"), QStringLiteral("/CN=Radicale de teste"),
              QStringLiteral("-addext"),
              QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")})) {
        return;
    }
    const std::optional<QByteArray> fingerprint =
        Run(QStringLiteral("openssl"),
            {QStringLiteral("x509"), QStringLiteral("-in"), Path(certificate_),
             QStringLiteral("-noout"), QStringLiteral("-fingerprint"), QStringLiteral("-sha256")});
    if (!fingerprint) {
        return;
    }
    // "sha256 Fingerprint=AB:CD:..."
    fingerprint_ = QString::fromLatin1(fingerprint->trimmed()).section(QLatin1Char('='), 1);
    // The users' passwords hashed (Apache's MD5), as htpasswd writes them.
    std::ofstream users(directory_ / "users");
    for (const DavUser& user : {kAna, kBruno}) {
        const std::optional<QByteArray> hash =
            Run(QStringLiteral("openssl"),
                {QStringLiteral("passwd"), QStringLiteral("-apr1"), QStringLiteral("-stdin")},
                QByteArray(user.password) + '\n');
        if (!hash) {
            return;
        }
        // One "name:hash" line per user, the htpasswd layout that radicale's md5 encryption reads.
        users << user.name << ':' << hash->trimmed().toStdString() << '\n';
    }
    port_ = FreePort();
    // `bool(users)` is false if any write to the users file failed.
    available_ = port_ != 0 && bool(users);
}

RadicaleServer::~RadicaleServer() {
    Stop();
}

bool RadicaleServer::Start() {
    // An unavailable server gives false. A running one gives true and is not restarted.
    if (!available_ || Running()) {
        return Running();
    }
    // Clearing here means Responses counts only this run's answers, including after a Stop and
    // Start.
    log_.clear();
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    // waitForReadyRead below then waits on stderr, where the ready line and the response lines are
    // read from.
    process_.setReadChannel(QProcess::StandardError);
    // A test run that dies takes its server with it.
    process_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    // The empty argument after --config keeps any configuration file from being read. auth-delay 0
    // stops failed logins from being slowed. owner_only limits each user to their own collections.
    // The info logging level gives the lines that Start and Responses look for.
    process_.start(QStringLiteral("radicale"),
                   {QStringLiteral("--config"),
                    QString(),
                    QStringLiteral("--server-hosts"),
                    QStringLiteral("127.0.0.1:") + QString::number(port_),
                    QStringLiteral("--server-ssl"),
                    QStringLiteral("--server-certificate"),
                    Path(certificate_),
                    QStringLiteral("--server-key"),
                    Path(directory_ / "key.pem"),
                    QStringLiteral("--auth-type"),
                    QStringLiteral("htpasswd"),
                    QStringLiteral("--auth-htpasswd-filename"),
                    Path(directory_ / "users"),
                    QStringLiteral("--auth-htpasswd-encryption"),
                    QStringLiteral("md5"),
                    QStringLiteral("--auth-delay"),
                    QStringLiteral("0"),
                    QStringLiteral("--rights-type"),
                    QStringLiteral("owner_only"),
                    QStringLiteral("--storage-filesystem-folder"),
                    Path(directory_ / "collections"),
                    QStringLiteral("--logging-level"),
                    QStringLiteral("info")});
    if (!process_.waitForStarted(10000)) {
        return false;
    }
    // It says so once it listens.
    QDeadlineTimer deadline(30000);
    while (!log_.contains(QStringLiteral("Radicale server ready"))) {
        // Gives up if radicale exits or says nothing more before the deadline.
        if (process_.state() != QProcess::Running ||
            !process_.waitForReadyRead(int(deadline.remainingTime()))) {
            return false;
        }
        // The whole accumulated log is searched each time, so a ready line split across two reads
        // is still found.
        log_ += QString::fromUtf8(process_.readAllStandardError());
    }
    return true;
}

void RadicaleServer::Stop() {
    if (process_.state() == QProcess::NotRunning) {
        return;
    }
    // The stderr read after stopping keeps the server's last lines in Log.
    testing::StopProcess(process_, 30000);
    log_ += QString::fromUtf8(process_.readAllStandardError());
}

// Adds whatever stderr holds now, without waiting for more.
QString RadicaleServer::Log() {
    log_ += QString::fromUtf8(process_.readAllStandardError());
    return log_;
}

int RadicaleServer::Responses() {
    // One log line per answered request. For example, after a PUT and a GET this gives 2.
    return int(Log().count(QStringLiteral(" response status for ")));
}

// Checks `waiting` before each wait, so a false answer ends at once, even with time left.
bool RadicaleServer::WaitForResponses(int count, const std::function<bool()>& waiting,
                                      int milliseconds) {
    QDeadlineTimer deadline(milliseconds);
    while (Responses() < count) {
        if (!waiting() || deadline.hasExpired()) {
            return false;
        }
        // A little at a time, so that `waiting` is asked again.
        process_.waitForReadyRead(int(std::min<qint64>(deadline.remainingTime(), 50)));
    }
    return true;
}

QUrl RadicaleServer::Url(const QString& path) const {
    // `path` is appended as text, so it must begin with '/'.
    return QUrl(QStringLiteral("https://127.0.0.1:") + QString::number(port_) + path);
}

CurlAnswer Curl(const RadicaleServer& server, const DavUser& user, const QByteArray& verb,
                const QString& path, const QByteArray& body,
                const std::vector<QByteArray>& headers) {
    // --include puts the status line and headers before the body. --data-binary @- sends stdin
    // unchanged as the body, which is empty when none is given. --cacert trusts the test
    // certificate for the check. If curl fails, status stays 0 and the body stays empty.
    QStringList arguments{QStringLiteral("--silent"),
                          QStringLiteral("--show-error"),
                          QStringLiteral("--include"),
                          QStringLiteral("--cacert"),
                          Path(server.Certificate()),
                          QStringLiteral("--user"),
                          Text(user, false) + QLatin1Char(':') + Text(user, true),
                          QStringLiteral("--request"),
                          QString::fromLatin1(verb),
                          QStringLiteral("--data-binary"),
                          QStringLiteral("@-")};
    for (const QByteArray& header : headers) {
        arguments << QStringLiteral("--header") << QString::fromLatin1(header);
    }
    arguments << server.Url(path).toString(QUrl::FullyEncoded);
    CurlAnswer answer;
    const std::optional<QByteArray> output = Run(QStringLiteral("curl"), arguments, body);
    if (!output) {
        return answer;
    }
    // Status line, headers, a blank line, the body.
    const qsizetype end = output->indexOf("\r\n\r\n");
    const QByteArray head = output->left(end);
    answer.body = end < 0 ? QByteArray() : output->mid(end + 4);
    const QList<QByteArray> lines = head.split('\n');
    if (!lines.isEmpty()) {
        // "HTTP/1.1 201 Created" splits to give 201 from the second field. "HTTP/2 201" gives the
        // same.
        const QList<QByteArray> status = lines.front().trimmed().split(' ');
        answer.status = status.size() >= 2 ? status[1].toInt() : 0;
    }
    // Lines are split on '\n', and trimming the value drops the '\r'. A later header with the same
    // name overwrites the earlier one.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        // Lines with no colon, or one at the start, are skipped.
        if (colon > 0) {
            answer.headers[QString::fromLatin1(lines[i].left(colon)).toLower()] =
                lines[i].mid(colon + 1).trimmed();
        }
    }
    return answer;
}

bool MakeCalendarWithCurl(const RadicaleServer& server, const DavUser& user, const QString& path,
                          const QString& name) {
    const QByteArray body =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
        "<C:mkcalendar xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
        "<D:set><D:prop><D:displayname>" +
        name.toUtf8() + "</D:displayname></D:prop></D:set></C:mkcalendar>";
    // Only 201 Created counts as success.
    return Curl(server, user, "MKCALENDAR", path, body).status == 201;
}

namespace {

// The responses of a multi-status answer: href, getetag, calendar-data.
std::vector<StoredEvent> ReadResponses(const QByteArray& body) {
    std::vector<StoredEvent> events;
    QXmlStreamReader reader(body);
    StoredEvent current;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            if (reader.name() == QLatin1String("response")) {
                current = StoredEvent{};
            } else if (reader.name() == QLatin1String("href") && current.href.isEmpty()) {
                current.href = reader.readElementText();
            } else if (reader.name() == QLatin1String("getetag")) {
                current.etag = reader.readElementText().toLatin1();
            } else if (reader.name() == QLatin1String("calendar-data")) {
                current.ics = reader.readElementText().toStdString();
            }
        } else if (reader.isEndElement() && reader.name() == QLatin1String("response")) {
            // Each response is added once, at its closing tag, with whatever fields it carried.
            events.push_back(current);
        }
    }
    return events;
}

}  // namespace

std::vector<StoredEvent> EventsBetween(const RadicaleServer& server, const DavUser& user,
                                       const QString& calendarPath, const char* fromUtc,
                                       const char* toUtc) {
    const QByteArray body =
        QByteArray(
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
            "<C:calendar-query xmlns:D=\"DAV:\" xmlns:C=\"urn:ietf:params:xml:ns:caldav\">"
            "<D:prop><D:getetag/><C:calendar-data/></D:prop>"
            "<C:filter><C:comp-filter name=\"VCALENDAR\"><C:comp-filter name=\"VEVENT\">"
            "<C:time-range start=\"") +
        fromUtc + "\" end=\"" + toUtc +
        "\"/></C:comp-filter></C:comp-filter></C:filter></C:calendar-query>";
    // Depth 1 asks for the calendar's members. Any answer other than 207 Multi-Status gives an
    // empty list, just as no matching events would.
    const CurlAnswer answer = Curl(server, user, "REPORT", calendarPath, body,
                                   {"Depth: 1", "Content-Type: application/xml; charset=utf-8"});
    if (answer.status != 207) {
        return {};
    }
    return ReadResponses(answer.body);
}

std::map<QString, QByteArray> Resources(const RadicaleServer& server, const DavUser& user,
                                        const QString& calendarPath) {
    // Depth 1 lists the collection itself and its members. The status is not checked, so a refused
    // request yields no responses and an empty map.
    const CurlAnswer answer =
        Curl(server, user, "PROPFIND", calendarPath,
             "<?xml version=\"1.0\"?><propfind xmlns=\"DAV:\"><prop><getetag/></prop></propfind>",
             {"Depth: 1", "Content-Type: application/xml; charset=utf-8"});
    std::map<QString, QByteArray> resources;
    for (const StoredEvent& event : ReadResponses(answer.body)) {
        // Skips the collection's own href, which ends in '/'.
        if (!event.href.endsWith(QLatin1Char('/'))) {
            // Keys are percent-decoded paths, which allows comparison with unencoded paths.
            resources[QUrl::fromPercentEncoding(event.href.toLatin1())] = event.etag;
        }
    }
    return resources;
}

}  // namespace rolmena::testing
