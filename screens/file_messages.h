#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "core/counted_list_file.h"
#include "core/data_files.h"
#include "core/durable_file.h"
#include "core/file_error_text.h"
#include "platform/dialogs.h"

// The boxes that tell the user a data file could not be read or written, in
// the words of core/file_error_text.
namespace rolmena {

Message CannotReadMessage(const FileError& error);
Message CannotWriteMessage(const FileError& error);
// Written when leaving the program failed to save: the user chooses between
// leaving without the file (Yes) and staying (No).
Message LeaveWithoutSavingQuestion(const FileError& error);
// A name from a hand-edited people file that cannot name a file.
Message UnsafeNameMessage(const UnsafeNameError& error);
// A file that did not read back cleanly, and where its copy is kept: one made
// now, or one kept before with the same bytes.
Message DamagedFileMessage(const std::filesystem::path& file, const CopyAside& copy);

// What a failed save does.
enum class OnFailure {
    Report,      // tells the user; the program goes on
    AskToLeave,  // on the way out: leave without the file, or stay
    StayQuiet,   // the session is ending and nobody can answer
};

// Runs `write`, which throws FileError when it fails. True when the file was
// written, or when the user chose to leave without it.
bool SaveFile(Dialogs& dialogs, const std::function<void()>& write, OnFailure onFailure);

}  // namespace rolmena
