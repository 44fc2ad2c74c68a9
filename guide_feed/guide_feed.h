#pragma once

#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "guide/guide.h"
#include "guide/guide_index.h"
#include "guide_feed/guide_origin.h"

namespace rolmena {

class Clock;

// The run's TV guide, kept fresh from its origin and read off the GUI thread.
//
// A file is read, and read again whenever it changes on disk (a grabber run
// from cron rewrites it, often by renaming a new file over it); a file
// deleted leaves the guide read before, and is read again when it comes back.
// An address is downloaded in the background into the cache folder, and
// downloaded again when the copy is more than 12 hours old, asking the server
// only for what changed (If-None-Match / If-Modified-Since); without the
// server, the last copy serves. Every download has a time limit for the whole
// answer and a size cap; certificates are checked, and every failure is told
// in Portuguese.
//
// The guide shown and its index belong to the feed's thread (the GUI thread)
// and change only there, between two turns of its event loop: reading
// threads parse into data of their own and hand it over. The first guide of
// an origin grows part by part while it is read (PartRead says when more is
// in). A guide read again is read aside whole and takes the place of the one
// before only once it is judged fit (GuideReplaced, in the same turn as the
// change): one that cannot be read, that stops short, or that lost most of
// the channels of the guide in use is refused, and the one before stays.
class GuideFeed : public QObject {
    Q_OBJECT

  public:
    // `cacheFolder` keeps the downloaded copies (~/.cache/Rolmena in the
    // program); the clock says how old a copy is.
    GuideFeed(const Clock& clock, std::filesystem::path cacheFolder, QObject* parent = nullptr);
    ~GuideFeed() override;

    // Starts following the origin: reads it, or downloads it first. A new
    // origin drops the guide of the one before.
    void Follow(const GuideOrigin& origin);
    std::optional<GuideOrigin> Origin() const;
    // For an address: downloads again if the copy is older than 12 hours
    // (the guide window asks when it opens). A file needs no asking.
    void Refresh();

    // The guide shown and its index. Taken on the feed's thread, it stays as
    // it is until that thread returns to its event loop: take one for each
    // look, never across a return to the event loop.
    class View {
      public:
        explicit View(const GuideFeed& feed);
        const guide::Guide& Guide() const { return guide_; }
        const guide::GuideIndex& Index() const { return index_; }
        // Which guide this is: see GuideFeed::Generation.
        std::uint64_t Generation() const { return generation_; }

      private:
        const guide::Guide& guide_;
        const guide::GuideIndex& index_;
        std::uint64_t generation_;
    };
    View Look() const { return View(*this); }
    // Changes whenever another guide takes the place of the one shown (a new
    // origin, a guide read again), in the same turn that emits
    // GuideReplaced, so that a programme number is never looked up in a guide
    // other than the one it was taken from.
    std::uint64_t Generation() const;

    enum class Phase {
        NoOrigin,     // nothing to follow yet
        Downloading,  // fetching the address; the last copy, if any, serves meanwhile
        Reading,      // reading the file or the copy; Progress says how far
        Ready,        // read to the end
        Failed,       // nothing could be read: Status says why
    };
    Phase CurrentPhase() const;
    // 0 to 1 while reading, and while downloading when the server says how
    // much it sends.
    double Progress() const;
    // The window's foot is Status() and, below it, the first line of
    // Problems(); the two never tell the same problem twice.
    //
    // Status: one line of Brazilian Portuguese, never empty, saying where the
    // guide stands: "Guia lido: 12.345 programas.", "Sem conexão com o
    // servidor do guia: mostrando a cópia de 13/12/2026 às 20:00 (há 14
    // horas).", "O guia não pôde ser lido: \"/srv/guia.xml\", linha 1: ...",
    // "A nova versão do guia foi recusada: está incompleta (...). O guia lido
    // antes continua em uso.", "O guia não pôde ser baixado de https://...:
    // ...". Never holds a user or a password.
    QString Status() const;
    // What the last reading found wrong, one problem a line, leaving out the
    // one Status already tells; empty when it read cleanly.
    QStringList Problems() const;
    // When the copy of an address was last downloaded or confirmed fresh
    // (in UTC).
    std::optional<QDateTime> CopyTime() const;

    // How long a change on disk must rest before the file is read again (a
    // grabber writes in bursts); 1 second unless set.
    void SetSettleTime(std::chrono::milliseconds time);
    // How often an address's copy is looked at by itself, so that a run left
    // open for days keeps its guide fresh without the window being opened
    // again (every 30 minutes unless set; a look asks the server only once
    // the copy is more than 12 hours old).
    void SetRefreshInterval(std::chrono::milliseconds interval);
    // Bytes of guide read in each part (1 MiB unless set), and the most bytes
    // a download may bring (2 GiB unless set).
    void SetPartSize(std::size_t bytes);
    void SetDownloadLimit(qint64 bytes);
    // The time a download may take for its whole answer: `base` plus
    // `perMiB` for each MiB the server announces (or sends, when it
    // announces nothing); 2 minutes and 10 seconds unless set. A server
    // silent for 30 seconds is given up on sooner.
    void SetDownloadTimeLimit(std::chrono::milliseconds base, std::chrono::milliseconds perMiB);
    // For tests: called on the reading thread after each part but the last.
    void SetAfterPart(std::function<void()> hook);

  signals:
    // More programmes are in the guide of the current origin (first reading).
    void PartRead();
    // A new guide took the place of the one before (the file changed, a new
    // download, a new origin): everything shown of the old one is gone.
    void GuideReplaced();
    // The phase, the progress or the status changed.
    void StateChanged();

  private:
    struct Private;
    std::unique_ptr<Private> d_;
    friend class View;
};

}  // namespace rolmena
