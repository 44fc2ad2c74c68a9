#include "digest_server.h"

#include "support/virtual_display.h"

#include <QDeadlineTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <fstream>

#include <sys/prctl.h>

#include <csignal>

namespace rolmena::testing {

DigestServer::DigestServer(const RadicaleServer& radicale, const std::filesystem::path& directory)
    : radicale_(radicale), directory_(directory) {}

DigestServer::~DigestServer() {
    Stop();
}

bool DigestServer::Start() {
    const QString python = QStandardPaths::findExecutable(QStringLiteral("python3"));
    if (python.isEmpty() || !radicale_.Running()) {
        return false;
    }
    std::filesystem::create_directories(directory_);
    QJsonObject users;
    for (const DavUser& user : {kAna, kBruno}) {
        users.insert(QString::fromUtf8(user.name), QString::fromUtf8(user.password));
    }
    const std::filesystem::path usersFile = directory_ / "users.json";
    std::ofstream(usersFile) << QJsonDocument(users).toJson().toStdString();

    log_.clear();
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
    process_.start(
        python, {QStringLiteral(ROLMENA_DIGEST_PROXY), QString::fromStdString(usersFile.string()),
                 QString::number(radicale_.Port()),
                 QString::fromStdString(radicale_.Certificate().string())});
    if (!process_.waitForStarted(10000)) {
        return false;
    }
    // "ready <port>" once it listens.
    QByteArray said;
    QDeadlineTimer deadline(30000);
    while (!said.contains('\n')) {
        if (process_.state() != QProcess::Running ||
            !process_.waitForReadyRead(int(deadline.remainingTime()))) {
            return false;
        }
        said += process_.readAllStandardOutput();
    }
    port_ = said.trimmed().split(' ').value(1).toInt();
    return port_ != 0;
}

void DigestServer::Stop() {
    if (process_.state() == QProcess::NotRunning) {
        return;
    }
    testing::StopProcess(process_, 30000);
    log_ += QString::fromUtf8(process_.readAllStandardError());
}

QUrl DigestServer::Url(const QString& path) const {
    return QUrl(QStringLiteral("http://127.0.0.1:") + QString::number(port_) + path);
}

QString DigestServer::Log() {
    log_ += QString::fromUtf8(process_.readAllStandardError());
    return log_;
}

}  // namespace rolmena::testing
