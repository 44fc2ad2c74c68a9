#pragma once

#include <QObject>
#include <filesystem>
#include <functional>
#include <set>
#include <vector>

#include "screens/file_messages.h"

namespace rolmena {

class DelayedSave;
class KeptFile;

// The data files kept in one run, and what they share: the user is told of a
// damaged file once a run, however often it is opened; at log-off every file
// with changes not yet on disk is written; and once the run has ended nothing
// more is written.
class KeptFiles {
  public:
    explicit KeptFiles(Dialogs& dialogs) : dialogs_(dialogs) {}
    KeptFiles(const KeptFiles&) = delete;
    KeptFiles& operator=(const KeptFiles&) = delete;

    // Writes every kept file that changed since it was last written; what a
    // failure does is `onFailure`'s.
    void SaveChanged(OnFailure onFailure);
    // The run is over: pending writes are dropped and no file is written
    // any more.
    void EndOfRun();
    bool Ended() const { return ended_; }

  private:
    friend class KeptFile;

    Dialogs& dialogs_;
    std::vector<KeptFile*> files_;  // in the order they were made
    // Files that did not read back cleanly and were copied aside in this run;
    // read again before the program wrote them, they are the same files.
    std::set<std::filesystem::path> keptAside_;
    bool ended_ = false;
};

// The life of one data file, from a function that reads it into memory and
// one that writes memory into it. Opening reads it; a file that did not read
// back cleanly is copied aside before anything can be written over it, and
// the user told where the copy is; a file that could not be read is never
// written over. A change is written a moment later, and a save now writes it
// at once. Failures are told to the user as the save asks.
class KeptFile : public QObject {
    Q_OBJECT

  public:
    // Reads the file into memory: true when it read back cleanly. A missing
    // file reads as clean. Throws FileError, leaving memory as it was.
    using Load = std::function<bool()>;
    // Writes memory into the file. Throws FileError.
    using Save = std::function<void()>;

    KeptFile(KeptFiles& run, std::filesystem::path path, Load load, Save save,
             QObject* parent = nullptr);
    ~KeptFile() override;

    const std::filesystem::path& Path() const { return path_; }

    // Reads the file. False, after telling the user, when it could not be
    // read; it is then never written over in this run.
    bool Open();
    bool Unreadable() const { return unreadable_; }

    // Memory changed: the file is written within a moment.
    void Changed();
    // Writes the file now, in its data directory (made when missing). True
    // when written, or when the user chose to leave without it, or when the
    // run has ended and nothing is written any more.
    bool SaveNow(OnFailure onFailure);
    // Changes not yet on disk.
    bool HasChanges() const { return changed_; }

  private:
    friend class KeptFiles;

    void Write();

    KeptFiles& run_;
    std::filesystem::path path_;
    Load load_;
    Save save_;
    DelayedSave* delayed_;
    bool unreadable_ = false;
    bool changed_ = false;
};

}  // namespace rolmena
