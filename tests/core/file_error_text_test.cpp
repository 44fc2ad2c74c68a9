/*
 * Checks how a FileError is classified into a FileProblem, whether built from a system error
 * number or from a problem given directly. It also checks the Portuguese words FileProblemText
 * returns for each kind and each access. FileErrorText is then checked as the full sentence built
 * around those words. A set of the kinds seen ensures the table covers the whole enumeration.
 */
#include "core/file_error_text.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <set>

namespace rolmena {
namespace {

// Every kind of problem, from the system's error numbers where it has one:
// the words that follow "Não foi possível ler/gravar o arquivo "...":".
TEST(FileErrorText, EveryKindReadsInPortugueseFromTheSystemsNumberOrItsOwn) {
    struct Case {
        FileError error;
        FileProblem problem;
        const char* text;
    };
    const std::filesystem::path file = "/dados/Rolmena.lst";
    // system builds errors from an error number, as failed system calls report them. own builds
    // them from a chosen problem, for failures that have no error number.
    const auto system = [&file](FileAccess access, int number) {
        return FileError::FromSystem(file, access, number);
    };
    const auto own = [&file](FileAccess access, FileProblem problem) {
        return FileError(file, access, problem);
    };
    // Some numbers read differently by access: EACCES, ENOENT and EFBIG each give one text for
    // reading and another for writing. ENOSPC and EDQUOT both map to DiskFull.
    const Case cases[] = {
        {system(FileAccess::Write, ENOSPC), FileProblem::DiskFull, "não há espaço livre no disco"},
        {system(FileAccess::Write, EDQUOT), FileProblem::DiskFull, "não há espaço livre no disco"},
        {system(FileAccess::Write, EROFS), FileProblem::ReadOnly, "o disco só permite leitura"},
        {system(FileAccess::Read, EACCES), FileProblem::NoPermission,
         "você não tem permissão para lê-lo"},
        {system(FileAccess::Write, EACCES), FileProblem::NoPermission,
         "você não tem permissão para gravar nesta pasta"},
        {system(FileAccess::Write, EPERM), FileProblem::NoPermission,
         "você não tem permissão para gravar nesta pasta"},
        {system(FileAccess::Write, ENOTDIR), FileProblem::NotAFolder,
         "um arquivo ocupa o lugar de uma das pastas do caminho"},
        {system(FileAccess::Write, EISDIR), FileProblem::IsAFolder,
         "há uma pasta com o nome do arquivo"},
        {system(FileAccess::Read, ENOENT), FileProblem::NotFound, "o arquivo não existe"},
        {system(FileAccess::Write, ENOENT), FileProblem::NotFound,
         "a pasta onde ele deve ficar não existe"},
        {system(FileAccess::Write, ENAMETOOLONG), FileProblem::NameTooLong,
         "o nome do arquivo é longo demais"},
        {system(FileAccess::Read, EFBIG), FileProblem::TooLarge, "o arquivo é grande demais"},
        {system(FileAccess::Write, EFBIG), FileProblem::TooLarge,
         "o arquivo ficaria grande demais"},
        {system(FileAccess::Read, EIO), FileProblem::CannotRead,
         "erro de leitura (erro 5 do sistema)"},
        {system(FileAccess::Write, EIO), FileProblem::CannotWrite,
         "erro de gravação (erro 5 do sistema)"},
        {system(FileAccess::Read, 0), FileProblem::CannotRead, "erro de leitura"},
        {own(FileAccess::Write, FileProblem::CannotWrite), FileProblem::CannotWrite,
         "erro de gravação"},
        {own(FileAccess::Write, FileProblem::TextWithQuote), FileProblem::TextWithQuote,
         "um dos textos contém aspas (\"), que o arquivo não pode guardar"},
        {own(FileAccess::Write, FileProblem::UnreadWhenOpened), FileProblem::UnreadWhenOpened,
         "o arquivo não pôde ser lido ao ser aberto e, para que nada do que ele guarda se "
         "perca, não será substituído"},
    };
    // The size check below assumes the enumerators run from zero to UnreadWhenOpened without gaps.
    // A new kind therefore needs a row here and, if added last, a new bound.
    std::set<FileProblem> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.error.Problem(), c.problem);
        // Numbers with no kind of their own fall back to CannotRead or CannotWrite by access and
        // append the number, which the expected text takes to be 5 for EIO. Number 0 appends
        // nothing.
        EXPECT_EQ(FileProblemText(c.error), c.text);
        seen.insert(c.problem);
    }
    // Every kind there is, from the first to the last.
    EXPECT_EQ(seen.size(), std::size_t(FileProblem::UnreadWhenOpened) + 1);

    // The terminal's one sentence: reading or writing, the file, and why.
    EXPECT_EQ(FileErrorText(system(FileAccess::Write, ENOSPC)),
              "Não foi possível gravar o arquivo \"/dados/Rolmena.lst\": "
              "não há espaço livre no disco");
    // FileErrorText picks "ler" or "gravar" by access and quotes the path before the
    // FileProblemText words.
    EXPECT_EQ(FileErrorText(system(FileAccess::Read, ENOENT)),
              "Não foi possível ler o arquivo \"/dados/Rolmena.lst\": o arquivo não existe");
}

}  // namespace
}  // namespace rolmena
