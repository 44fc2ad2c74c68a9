#pragma once

#include <filesystem>
#include <functional>
#include <string>

#include "core/counted_list_file.h"
#include "core/data_files.h"
#include "core/durable_file.h"
#include "platform/dialogs.h"

// The boxes that tell the user a data file could not be read or written, and
// the one place where each kind of file problem is put into words.
namespace rolmena {

// Why the file could not be read or written, in Portuguese (UTF-8), to follow
// a colon: "não há espaço livre no disco".
std::string FileProblemText(const FileError& error);
// One sentence for the terminal: "Não foi possível gravar o arquivo "<path>":
// <why>", reading or writing as the file was being read or written.
std::string FileErrorText(const FileError& error);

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
