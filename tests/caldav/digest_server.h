#pragma once

#include <QProcess>
#include <QString>
#include <QUrl>
#include <filesystem>

#include "radicale_server.h"

// A calendar server that asks for Digest authentication only: a small
// program of the test's own (digest_proxy.py, on python3) on 127.0.0.1 and a
// port it picks, that checks each request's Digest credentials and passes it
// on to a RadicaleServer. Plain http, as a server on this computer may be.
// Stopped by its process id.
namespace rolmena::testing {

class DigestServer {
  public:
    // `radicale` must outlive this and be started first; `directory` holds
    // the users' passwords for the proxy.
    DigestServer(const RadicaleServer& radicale, const std::filesystem::path& directory);
    ~DigestServer();
    DigestServer(const DigestServer&) = delete;
    DigestServer& operator=(const DigestServer&) = delete;

    // Starts it and waits until it listens. False when it does not, or when
    // python3 is not installed.
    bool Start();
    void Stop();

    // "http://127.0.0.1:<port>" followed by `path`.
    QUrl Url(const QString& path = QStringLiteral("/")) const;
    // One line per request: "<scheme> <user> <method> <host> <path> <status>",
    // the scheme being the one the client's Authorization header named
    // ("digest", "basic" or "none").
    QString Log();

  private:
    const RadicaleServer& radicale_;
    std::filesystem::path directory_;
    QProcess process_;
    int port_ = 0;
    QString log_;
};

}  // namespace rolmena::testing
