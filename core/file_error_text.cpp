/*
 * Turns a FileError into the Portuguese sentence the user reads. FileProblemText picks a phrase
 * for each problem kind, with a different wording for reading and writing where the two differ.
 * FileErrorText puts that phrase after an opening for the access and the quoted path. Only the
 * generic read and write failures show the system's error number.
 */
#include "core/file_error_text.h"

namespace rolmena {

namespace {

// The path is converted to UTF-8 and put between double quotes, with room reserved for the two
// quotes. Its char8_t units are appended one by one into a plain std::string.
std::string Quoted(const std::filesystem::path& path) {
    const std::u8string utf8 = path.u8string();
    std::string quoted;
    quoted.reserve(utf8.size() + 2);
    quoted += '"';
    quoted.append(utf8.begin(), utf8.end());
    quoted += '"';
    return quoted;
}

// The system's own number, for whoever looks further.
std::string WithSystemError(std::string text, int systemError) {
    if (systemError != 0) {
        // With error 5, "erro de leitura" becomes "erro de leitura (erro 5 do sistema)". With
        // error 0 the text is returned unchanged.
        text += " (erro " + std::to_string(systemError) + " do sistema)";
    }
    return text;
}

}  // namespace

std::string FileProblemText(const FileError& error) {
    // This flag chooses the wording for NoPermission, NotFound and TooLarge, and for the fallback
    // after the switch.
    const bool reading = error.Access() == FileAccess::Read;
    switch (error.Problem()) {
        case FileProblem::DiskFull:
            return "não há espaço livre no disco";
        case FileProblem::ReadOnly:
            return "o disco só permite leitura";
        case FileProblem::NoPermission:
            return reading ? "você não tem permissão para lê-lo"
                           : "você não tem permissão para gravar nesta pasta";
        case FileProblem::NotAFolder:
            return "um arquivo ocupa o lugar de uma das pastas do caminho";
        case FileProblem::IsAFolder:
            return "há uma pasta com o nome do arquivo";
        case FileProblem::NotFound:
            return reading ? "o arquivo não existe" : "a pasta onde ele deve ficar não existe";
        case FileProblem::NameTooLong:
            return "o nome do arquivo é longo demais";
        case FileProblem::TooLarge:
            return reading ? "o arquivo é grande demais" : "o arquivo ficaria grande demais";
        case FileProblem::CannotRead:
            return WithSystemError("erro de leitura", error.SystemError());
        case FileProblem::CannotWrite:
            return WithSystemError("erro de gravação", error.SystemError());
        case FileProblem::TextWithQuote:
            return "um dos textos contém aspas (\"), que o arquivo não pode guardar";
        case FileProblem::UnreadWhenOpened:
            return "o arquivo não pôde ser lido ao ser aberto e, para que nada do que ele guarda "
                   "se perca, não será substituído";
    }
    // Every named kind returns inside the switch, so this line is reached only by a value outside
    // them. It falls back to the generic read or write wording.
    return WithSystemError(reading ? "erro de leitura" : "erro de gravação", error.SystemError());
}

std::string FileErrorText(const FileError& error) {
    return std::string(error.Access() == FileAccess::Read ? "Não foi possível ler o arquivo "
                                                          : "Não foi possível gravar o arquivo ") +
           Quoted(error.Path()) + ": " + FileProblemText(error);
}

}  // namespace rolmena
