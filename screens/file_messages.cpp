#include "screens/file_messages.h"

#include "core/durable_file.h"
#include "core/win1252.h"

namespace rolmena {

namespace {

constexpr const char* kFileErrorTitle = "Erro de arquivo";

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
        text += " (erro " + std::to_string(systemError) + " do sistema)";
    }
    return text;
}

}  // namespace

std::string FileProblemText(const FileError& error) {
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
    return WithSystemError(reading ? "erro de leitura" : "erro de gravação", error.SystemError());
}

std::string FileErrorText(const FileError& error) {
    return std::string(error.Access() == FileAccess::Read ? "Não foi possível ler o arquivo "
                                                          : "Não foi possível gravar o arquivo ") +
           Quoted(error.Path()) + ": " + FileProblemText(error);
}

Message CannotReadMessage(const FileError& error) {
    return {
        "Não foi possível ler o arquivo " + Quoted(error.Path()) + ":\r" + FileProblemText(error),
        Buttons::Ok, Icon::Exclamation, kFileErrorTitle};
}

Message CannotWriteMessage(const FileError& error) {
    return {"Não foi possível gravar o arquivo " + Quoted(error.Path()) + ":\r" +
                FileProblemText(error),
            Buttons::Ok, Icon::Exclamation, kFileErrorTitle};
}

Message LeaveWithoutSavingQuestion(const FileError& error) {
    return {"Não foi possível gravar o arquivo " + Quoted(error.Path()) + ":\r" +
                FileProblemText(error) +
                "\r\rSair assim mesmo? O que não foi gravado será perdido.",
            Buttons::YesNo, Icon::Exclamation, kFileErrorTitle};
}

Message UnsafeNameMessage(const UnsafeNameError& error) {
    return {"O nome \"" + win1252::ToUtf8(error.Name()) +
                "\" não pode ser usado como nome de arquivo.\rA listagem não foi aberta.",
            Buttons::Ok, Icon::Exclamation, "Erro de entrada"};
}

Message DamagedFileMessage(const std::filesystem::path& file, const CopyAside& copy) {
    return {"O arquivo " + Quoted(file) +
                " tem partes que não puderam ser lidas; o programa continua com o que "
                "pôde ler.\r" +
                (copy.madeNow ? "Uma cópia do arquivo como estava foi guardada em "
                              : "Uma cópia do arquivo como está já estava guardada em ") +
                Quoted(copy.path) + ".",
            Buttons::Ok, Icon::Exclamation, kFileErrorTitle};
}

bool SaveFile(Dialogs& dialogs, const std::function<void()>& write, OnFailure onFailure) {
    try {
        write();
        return true;
    } catch (const FileError& error) {
        switch (onFailure) {
            case OnFailure::Report:
                dialogs.MessageBox(CannotWriteMessage(error));
                return false;
            case OnFailure::AskToLeave:
                return dialogs.MessageBox(LeaveWithoutSavingQuestion(error)) == Answer::Yes;
            case OnFailure::StayQuiet:
                return false;
        }
        return false;
    }
}

}  // namespace rolmena
