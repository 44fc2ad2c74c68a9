#include "screens/file_messages.h"

#include "core/durable_file.h"
#include "core/file_error_text.h"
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

}  // namespace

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
