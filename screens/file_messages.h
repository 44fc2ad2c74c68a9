#pragma once

#include "core/counted_list_file.h"
#include "core/data_files.h"
#include "platform/dialogs.h"

// The boxes that tell the user a data file could not be read or written.
namespace rolmena {

Message CannotReadMessage(const FileError& error);
Message CannotWriteMessage(const FileError& error);
// Written when leaving the program failed to save: the user chooses between
// leaving without the file (Yes) and staying (No).
Message LeaveWithoutSavingQuestion(const FileError& error);
// A name from a hand-edited people file that cannot name a file.
Message UnsafeNameMessage(const UnsafeNameError& error);

}  // namespace rolmena
