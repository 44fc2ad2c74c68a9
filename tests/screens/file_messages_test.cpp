// How every kind of file problem reads to the user, and a disk that fills up
// while the program runs.

#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>
#include <set>

#include "core/file_error.h"
#include "screens/file_messages.h"
#include "screens/screen_fixture.h"

namespace {

// The folder where writing fails as on a full disk; empty while the disk has
// room. Read by write() below, which may run on any thread.
std::atomic<bool> diskFull{false};
std::array<char, PATH_MAX> fullFolder{};

bool IsInFullFolder(int fd) {
    std::array<char, 64> link{};
    std::snprintf(link.data(), link.size(), "/proc/self/fd/%d", fd);
    std::array<char, PATH_MAX> target{};
    const ssize_t length = ::readlink(link.data(), target.data(), target.size() - 1);
    const std::size_t folderLength = std::strlen(fullFolder.data());
    return length > 0 && std::size_t(length) > folderLength &&
           std::strncmp(target.data(), fullFolder.data(), folderLength) == 0 &&
           target[folderLength] == '/';
}

}  // namespace

// The system's write(), as the whole test program calls it: for a file in the
// full folder it fails with ENOSPC, as the kernel does when the disk has no
// room left; every other write goes to the kernel unchanged.
extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
    if (diskFull.load() && IsInFullFolder(fd)) {
        errno = ENOSPC;
        return -1;
    }
    return ::syscall(SYS_write, fd, buffer, count);
}

namespace rolmena::testing {
namespace {

// Every kind of problem, from the system's error numbers where it has one:
// the words that follow "Não foi possível ler/gravar o arquivo "...":".
TEST(FileProblemTextTest, EveryKindReadsInPortuguese) {
    struct Case {
        FileError error;
        FileProblem problem;
        const char* text;
    };
    const std::filesystem::path file = "/dados/Rolmena.lst";
    const auto system = [&file](FileAccess access, int number) {
        return FileError::FromSystem(file, access, number);
    };
    const auto own = [&file](FileAccess access, FileProblem problem) {
        return FileError(file, access, problem);
    };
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
    std::set<FileProblem> seen;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.error.Problem(), c.problem);
        EXPECT_EQ(FileProblemText(c.error), c.text);
        seen.insert(c.problem);
    }
    // Every kind there is, from the first to the last.
    EXPECT_EQ(seen.size(), std::size_t(FileProblem::UnreadWhenOpened) + 1);

    // The boxes and the terminal put the words after the file's name.
    const FileError full = system(FileAccess::Write, ENOSPC);
    EXPECT_EQ(CannotWriteMessage(full).text,
              "Não foi possível gravar o arquivo \"/dados/Rolmena.lst\":\r"
              "não há espaço livre no disco");
    EXPECT_EQ(CannotReadMessage(system(FileAccess::Read, EACCES)).text,
              "Não foi possível ler o arquivo \"/dados/Rolmena.lst\":\r"
              "você não tem permissão para lê-lo");
    EXPECT_EQ(FileErrorText(full),
              "Não foi possível gravar o arquivo \"/dados/Rolmena.lst\": "
              "não há espaço livre no disco");
}

class FullDiskTest : public ScreenTest {
  protected:
    ~FullDiskTest() override { diskFull = false; }

    void FillTheDisk() {
        const std::string folder = DataDirectory().string();
        ASSERT_LT(folder.size(), fullFolder.size());
        std::strcpy(fullFolder.data(), folder.c_str());
        diskFull = true;
    }
    void FreeSomeSpace() { diskFull = false; }
};

// The disk fills up after a name was added: "Prosseguir" says so in
// Portuguese and goes on, leaving the file as it was; "Sair" asks whether to
// leave without the file, and once there is room again the name is kept.
TEST_F(FullDiskTest, ASaveOnAFullDiskIsReportedInPortugueseAndLosesNothing) {
    WriteDataFile("Rolmena.lst", {"Ana"});
    OpenStartScreen();
    AddName("Bia");
    FillTheDisk();

    Click(Button(inicio(), StartScreen::kProsseguir));
    const std::string full = "Não foi possível gravar o arquivo \"" +
                             DataFile("Rolmena.lst").string() + "\":\rnão há espaço livre no disco";
    ASSERT_EQ(dialogs_.Shown().size(), 1u);
    EXPECT_EQ(dialogs_.Shown()[0],
              (Message{full, Buttons::Ok, Icon::Exclamation, "Erro de arquivo"}));
    ASSERT_NE(agenda(), nullptr);
    EXPECT_EQ(ReadDataFile("Rolmena.lst"), std::vector<std::string>{"Ana"});

    Click(Button(agenda(), "voltar"));
    ASSERT_EQ(dialogs_.Shown().size(), 2u);
    EXPECT_EQ(dialogs_.Shown()[1].text, "Não foi possível gravar o arquivo \"" +
                                            DataFile("Bia.pgl").string() +
                                            "\":\rnão há espaço livre no disco");
    dialogs_.QueueAnswer(Answer::No);
    Click(Button(agenda(), "sair"));
    ASSERT_EQ(dialogs_.Shown().size(), 3u);
    EXPECT_EQ(dialogs_.Shown()[2].text,
              "Não foi possível gravar o arquivo \"" + DataFile("Bia.pgl").string() +
                  "\":\rnão há espaço livre no disco\r\r"
                  "Sair assim mesmo? O que não foi gravado será perdido.");
    EXPECT_FALSE(flow().Ended());

    FreeSomeSpace();
    Click(Button(agenda(), "voltar"));
    SettleDeletions();
    Click(Button(inicio(), StartScreen::kSair));
    EXPECT_TRUE(flow().Ended());
    EXPECT_EQ(ReadDataFile("Rolmena.lst"), (std::vector<std::string>{"Ana", "Bia"}));
    EXPECT_TRUE(std::filesystem::exists(DataFile("Bia.pgl")));
    // Nothing was left behind by the writes that failed.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(DataDirectory())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Bia.pgl", "Rolmena.lst"}));
}

}  // namespace
}  // namespace rolmena::testing
