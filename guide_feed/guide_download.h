#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QUrl>
#include <chrono>

class QThread;

// The guide feed's network: one HTTP(S) download at a time, on a thread of
// its own, into a file. The whole answer has a time limit, the bytes a cap,
// and every failure is worded once, in Portuguese.
namespace rolmena {

// Why a download failed: whether the server could not be reached at all, and
// the reason in Portuguese ("o servidor recusou a conexão").
struct DownloadProblem {
    bool noConnection = false;
    QString reason;
};

struct DownloadRequest {
    QUrl address;
    // What the server said of the copy, asked for again only if changed.
    QByteArray etag;
    QByteArray lastModified;
    // Where the answer goes; written only once the answer is whole (or cut,
    // see DownloadOutcome::complete). Empty for a check of the first bytes.
    QString file;
    // The most bytes taken (a check takes `firstBytes` and stops).
    qint64 sizeLimit = qint64{2} << 30;
    qint64 firstBytes = 0;
    // The whole answer must have come within `timeBase` plus `timePerMiB` for
    // each MiB the server announces (or, when it announces nothing, sends).
    std::chrono::milliseconds timeBase = std::chrono::minutes(2);
    std::chrono::milliseconds timePerMiB = std::chrono::seconds(10);
    // A server silent this long is given up on.
    std::chrono::milliseconds silenceLimit = std::chrono::seconds(30);
};

struct DownloadOutcome {
    enum class Kind {
        Saved,        // the answer is in the file
        NotModified,  // the copy is still the server's version
        FirstBytes,   // a check: `firstBytes` holds them
        Failed,       // `problem` says why
    };
    Kind kind = Kind::Failed;
    // Saved: false when the transfer stopped before the end the server
    // announced; `problem` then says so.
    bool complete = true;
    QByteArray etag;
    QByteArray lastModified;
    QByteArray contentType;
    QByteArray firstBytes;
    DownloadProblem problem;
};

// One download at a time, handed to a thread of its own: the bytes are read,
// counted and written there, so a fast server that never stops sending costs
// the feed's thread nothing, and Qt's buffer of the answer never grows beyond
// a few parts. Progress and the outcome come back to this object's thread.
class GuideDownload : public QObject {
    Q_OBJECT

  public:
    explicit GuideDownload(QObject* parent = nullptr);
    ~GuideDownload() override;

    // Starts a download, dropping any under way.
    void Start(const DownloadRequest& request);
    // Drops the download under way: its file is not written, nothing is told.
    void Stop();
    bool Running() const { return running_; }
    qint64 Received() const { return received_; }
    // What the server announced, or -1.
    qint64 Total() const { return total_; }

  signals:
    // Received or Total moved by a whole hundredth.
    void Progressed();
    void Finished(const rolmena::DownloadOutcome& outcome);

  private:
    class Transfer;
    void Delivered(quint64 id, const DownloadOutcome& outcome);
    void ProgressedTo(quint64 id, qint64 received, qint64 total);

    QThread* thread_ = nullptr;
    Transfer* transfer_ = nullptr;
    quint64 id_ = 0;
    bool running_ = false;
    qint64 received_ = 0;
    qint64 total_ = -1;
};

// Whether an address shows a TV guide: asks for it with a time limit, off the
// caller's thread, and looks at its first bytes. For the box where the user
// types the address.
class GuideAddressCheck : public QObject {
    Q_OBJECT

  public:
    explicit GuideAddressCheck(QObject* parent = nullptr);

    void Start(const QUrl& address);
    void Cancel();
    bool Running() const { return download_->Running(); }
    // 20 seconds unless set.
    void SetTimeLimit(std::chrono::milliseconds limit) { timeLimit_ = limit; }

    // Why the first bytes are not an XMLTV guide (plain or gzip), in
    // Portuguese; empty when they look like one.
    static QString FirstBytesProblem(const QByteArray& firstBytes, const QByteArray& contentType);

  signals:
    // The check ended: `problem` is empty when the address shows what looks
    // like a guide, and else says what it shows ("não há guia nesse endereço
    // (HTTP 404)", "o endereço mostra uma página da web, não um guia").
    void Finished(const QString& problem);

  private:
    GuideDownload* download_;
    std::chrono::milliseconds timeLimit_ = std::chrono::seconds(20);
};

}  // namespace rolmena
