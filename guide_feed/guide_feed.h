#pragma once

#include <QDateTime>
#include <QObject>
#include <QReadWriteLock>
#include <QString>
#include <QStringList>
#include <chrono>
#include <cstdint>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>

#include "guide/guide.h"
#include "guide/guide_index.h"
#include "guide/guide_reader.h"
#include "guide_feed/guide_origin.h"

namespace rolmena {

class Clock;

// The run's TV guide, kept fresh from its origin and read off the GUI thread.
//
// A file is read, and read again whenever it changes on disk (a grabber run
// from cron rewrites it, often by renaming a new file over it). An address is
// downloaded in the background into the cache folder, and downloaded again
// when the copy is more than 12 hours old, asking the server only for what
// changed (If-None-Match / If-Modified-Since); without the server, the last
// copy serves. Certificates are checked, and every failure is told in
// Portuguese.
//
// The first guide of an origin grows while it is read: PartRead says when
// more is in. A guide read again replaces the one before only once it is read
// whole (GuideReplaced); one that cannot be read leaves the one before in
// place.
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

    // The guide as read so far and its index, held still while this lives.
    // Take one for each look, never across a return to the event loop.
    class View {
      public:
        explicit View(const GuideFeed& feed);
        const guide::Guide& Guide() const { return guide_; }
        const guide::GuideIndex& Index() const { return index_; }
        // Which guide this is: see GuideFeed::Generation.
        std::uint64_t Generation() const { return generation_; }

      private:
        QReadLocker lock_;
        const guide::Guide& guide_;
        const guide::GuideIndex& index_;
        std::uint64_t generation_;
    };
    View Look() const { return View(*this); }
    // Changes whenever another guide takes the place of the one shown (a new
    // origin, a guide read again), so that a programme number is never looked
    // up in a guide other than the one it was taken from.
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
    // One line of Portuguese for the window's foot: "Guia lido: 12.345
    // programas.", "Sem ligação ao servidor do guia: a mostrar a cópia de
    // 13/12/2026 às 20:00 (há 14 horas).", "O guia não pôde ser lido:
    // \"/srv/guia.xml\", linha 1: ...", "O guia não pôde ser baixado de
    // https://...: ...". Never holds a user or a password.
    QString Status() const;
    // What the last reading found wrong, one problem a line (the reader's
    // report); empty when it read cleanly.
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
    // For tests: called on the reading thread after each part, outside the
    // lock, so that a test can look at a guide in the middle of its reading.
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
    mutable QReadWriteLock lock_;
    friend class View;
};

}  // namespace rolmena
