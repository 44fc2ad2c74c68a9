#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QUrl>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

// A Radicale calendar server of the test's own: on 127.0.0.1 and a free
// port, over https with a certificate made for the test, with its storage,
// users and configuration in a temporary folder and none of the system's
// (`--config ""`). Two users, each allowed only their own calendars. Stopped
// by its process id.
namespace rolmena::testing {

struct DavUser {
    const char* name;
    const char* password;
};
inline constexpr DavUser kAna{"ana", "segredo da Ana"};
inline constexpr DavUser kBruno{"bruno", "senha-do-bruno"};

class RadicaleServer {
  public:
    explicit RadicaleServer(const std::filesystem::path& directory);
    ~RadicaleServer();
    RadicaleServer(const RadicaleServer&) = delete;
    RadicaleServer& operator=(const RadicaleServer&) = delete;

    // Whether radicale and openssl are installed, and the certificate and
    // the users' file were made.
    bool Available() const { return available_; }

    // Starts the server on its port (the same one every time) and waits
    // until it listens. False when it does not.
    bool Start();
    // Stops it by its process id and waits until it has gone.
    void Stop();
    bool Running() const { return process_.state() == QProcess::Running; }

    int Port() const { return port_; }
    // "https://127.0.0.1:<port>" followed by `path`.
    QUrl Url(const QString& path = QStringLiteral("/")) const;
    // The SHA-256 fingerprint of its certificate as openssl prints it
    // ("AB:CD:..."): the user's way to check it, and not this program's.
    const QString& Fingerprint() const { return fingerprint_; }
    const std::filesystem::path& Certificate() const { return certificate_; }
    // What it has said on stderr so far, each request's answer among it.
    QString Log();
    // The requests it has answered so far.
    int Responses();
    // Waits until it has answered `count` requests, while `waiting` says
    // so; false when it stops waiting or `milliseconds` pass first.
    bool WaitForResponses(int count, const std::function<bool()>& waiting,
                          int milliseconds = 60000);

  private:
    std::filesystem::path directory_;
    std::filesystem::path certificate_;
    QString fingerprint_;
    int port_ = 0;
    bool available_ = false;
    QProcess process_;
    QString log_;
};

// An answer of the server as curl, a client that is not this program's,
// got it.
struct CurlAnswer {
    int status = 0;
    QByteArray body;
    std::map<QString, QByteArray> headers;  // names in lower case
};
CurlAnswer Curl(const RadicaleServer& server, const DavUser& user, const QByteArray& verb,
                const QString& path, const QByteArray& body = {},
                const std::vector<QByteArray>& headers = {});

// The calendar a user makes with a client of their own, named `name`.
bool MakeCalendarWithCurl(const RadicaleServer& server, const DavUser& user, const QString& path,
                          const QString& name);

// An event as the server keeps it: its address, ETag and iCalendar text.
struct StoredEvent {
    QString href;
    QByteArray etag;
    std::string ics;
};
// The events of a calendar that the server says fall between two moments
// (UTC, "20270327T000000Z"), by a calendar-query REPORT with a time-range.
std::vector<StoredEvent> EventsBetween(const RadicaleServer& server, const DavUser& user,
                                       const QString& calendarPath, const char* fromUtc,
                                       const char* toUtc);
// Every resource of the calendar, by a PROPFIND: href and ETag.
std::map<QString, QByteArray> Resources(const RadicaleServer& server, const DavUser& user,
                                        const QString& calendarPath);

}  // namespace rolmena::testing
