// The boxes that tell of a file problem, and a disk that fills up while the
// program runs.

#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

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

// The boxes put the words for the problem after the file's name.
TEST(FileMessagesTest, TheBoxesSayWhichFileAndWhy) {
    const std::filesystem::path file = "/dados/Rolmena.lst";
    const FileError full = FileError::FromSystem(file, FileAccess::Write, ENOSPC);
    EXPECT_EQ(CannotWriteMessage(full),
              (Message{"Não foi possível gravar o arquivo \"/dados/Rolmena.lst\":\r"
                       "não há espaço livre no disco",
                       Buttons::Ok, Icon::Exclamation, "Erro de arquivo"}));
    EXPECT_EQ(CannotReadMessage(FileError::FromSystem(file, FileAccess::Read, EACCES)).text,
              "Não foi possível ler o arquivo \"/dados/Rolmena.lst\":\r"
              "você não tem permissão para lê-lo");
    const Message leave = LeaveWithoutSavingQuestion(full);
    EXPECT_EQ(
        leave.text,
        "Não foi possível gravar o arquivo \"/dados/Rolmena.lst\":\r"
        "não há espaço livre no disco\r\rSair assim mesmo? O que não foi gravado será perdido.");
    EXPECT_EQ(leave.buttons, Buttons::YesNo);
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
