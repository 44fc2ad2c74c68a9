/*
 * Carries out the rules that one run's data files share and the life of each file. Each KeptFile
 * registers with its KeptFiles when made and leaves when destroyed. Open reads through load_;
 * Changed schedules a DelayedSave that calls back into SaveNow; SaveNow writes through Write and
 * save_, with SaveFile handling failures. keptAside_, ended_ and dialogs_ are shared by every file
 * of the run.
 */
#include "screens/kept_file.h"

#include <algorithm>

#include "core/data_files.h"
#include "core/durable_file.h"
#include "screens/delayed_save.h"

namespace rolmena {

void KeptFiles::SaveChanged(OnFailure onFailure) {
    for (KeptFile* file : files_) {
        if (file->HasChanges()) {
            file->SaveNow(onFailure);
        }
    }
}

void KeptFiles::EndOfRun() {
    ended_ = true;
    for (KeptFile* file : files_) {
        // Only pending delayed saves are dropped here; SaveNow itself returns early once ended_ is
        // set.
        file->delayed_->Cancel();
    }
}

KeptFile::KeptFile(KeptFiles& run, std::filesystem::path path, Load load, Save save,
                   QObject* parent)
    : QObject(parent),
      run_(run),
      path_(std::move(path)),
      load_(std::move(load)),
      save_(std::move(save)),
      delayed_(new DelayedSave([this](OnFailure onFailure) { return SaveNow(onFailure); }, this)) {
    // Registration lets SaveChanged and EndOfRun reach this file; the destructor removes it again.
    run_.files_.push_back(this);
}

KeptFile::~KeptFile() {
    std::erase(run_.files_, this);
}

bool KeptFile::Open() {
    try {
        // A copy is made only when the read was not clean and this path was not copied earlier in
        // this run, so a second Open of the same damaged file shows no message.
        if (!load_() && !run_.keptAside_.contains(path_)) {
            // The same damage seen in an earlier run keeps the copy made then.
            const CopyAside copy = KeepCopyAside(path_);
            run_.keptAside_.insert(path_);
            run_.dialogs_.MessageBox(DamagedFileMessage(path_, copy));
        }
        return true;
    } catch (const FileError& error) {
        // What memory holds is not what the file holds: writing it would
        // lose the rest.
        unreadable_ = true;
        run_.dialogs_.MessageBox(CannotReadMessage(error));
        return false;
    }
}

void KeptFile::Changed() {
    changed_ = true;
    if (!run_.Ended()) {
        delayed_->Schedule();
    }
}

bool KeptFile::SaveNow(OnFailure onFailure) {
    // Cancelling first stops a pending delayed save from writing the file again afterwards.
    delayed_->Cancel();
    if (run_.Ended()) {
        return true;
    }
    bool written = false;
    const bool goOn = SaveFile(
        run_.dialogs_,
        [this, &written] {
            Write();
            written = true;
        },
        onFailure);
    // written is set only when Write returned without throwing; goOn can be true even when nothing
    // was written, because the user chose to leave, and changed_ then stays true.
    if (written) {
        changed_ = false;
    }
    return goOn;
}

void KeptFile::Write() {
    if (unreadable_) {
        throw FileError(path_, FileAccess::Write, FileProblem::UnreadWhenOpened);
    }
    // The data directory is prepared before each write, so a directory removed during the run is
    // made again.
    PrepareDataDirectory(path_.parent_path());
    save_();
}

}  // namespace rolmena
