#pragma once

#include <string>

#include "core/file_error.h"

// The one wording of a file problem, in Portuguese (UTF-8), for whatever tells
// the user of one: the screens' boxes, the command line, the calendar
// publisher. The engine only tells the kinds apart; these are their words.
namespace rolmena {

// Why the file could not be read or written, to follow a colon: "não há
// espaço livre no disco".
std::string FileProblemText(const FileError& error);
// One sentence: "Não foi possível gravar o arquivo "<path>": <why>", reading
// or writing as the file was being read or written.
std::string FileErrorText(const FileError& error);

}  // namespace rolmena
