#pragma once

#include <QProcess>
#include <QString>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace rolmena::testing {

// A CUPS scheduler of the test's own: its configuration, socket, spool and
// logs live in a temporary directory, and it serves one queue, the default,
// whose backend hands every job to a named pipe for the test to read. Nothing
// of the machine's print system is touched; the scheduler ends with the object.
class PrivatePrintServer {
  public:
    static constexpr const char* kQueue = "Rolmena-Test";

    PrivatePrintServer();
    ~PrivatePrintServer();
    PrivatePrintServer(const PrivatePrintServer&) = delete;
    PrivatePrintServer& operator=(const PrivatePrintServer&) = delete;

    // Starts the scheduler and waits until it listens on its socket; false
    // with Problem() saying why when it cannot.
    bool Start();
    const std::string& Problem() const { return problem_; }

    // Where clients reach it: the value for CUPS_SERVER.
    std::filesystem::path Socket() const { return dir_.Path() / "cups.sock"; }
    // The named pipe the queue's backend writes each job into.
    std::filesystem::path Pipe() const { return dir_.Path() / "printed"; }

  private:
    bool Fail(const std::string& why);

    TempDir dir_;
    QProcess scheduler_;
    QString log_;
    std::string problem_;
};

}  // namespace rolmena::testing
