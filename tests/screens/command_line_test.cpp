// The command line of the real program: one language, every option in its
// help, judged before the window system; and what --export-ics writes to,
// given as the system's bytes.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "build_info.h"
#include "support/running_program.h"
#include "support/temp_dir.h"

namespace rolmena::testing {
namespace {

namespace fs = std::filesystem;

struct Answer {
    int exitCode = -1;
    std::string out;
    std::string err;

    friend bool operator==(const Answer&, const Answer&) = default;
};

void PrintTo(const Answer& answer, std::ostream* out) {
    *out << "exit " << answer.exitCode << ", out \"" << answer.out << "\", err \"" << answer.err
         << "\"";
}

class CommandLineTest : public ::testing::Test {
  protected:
    // The program run to its end, with no window system to reach, or on the
    // offscreen one.
    Answer Run(const std::vector<std::string>& arguments, bool display = false,
               const std::vector<std::pair<std::string, std::string>>& environment = {}) {
        RunningProgram program(home_.Path());
        if (!display) {
            program.SetEnvironment("QT_QPA_PLATFORM", "xcb");
            program.UnsetEnvironment("DISPLAY");
            program.UnsetEnvironment("WAYLAND_DISPLAY");
        }
        EXPECT_TRUE(program.StartWithBytes(arguments, environment));
        if (!program.WaitForEnd()) {
            ADD_FAILURE() << "still running";
            return {};
        }
        EXPECT_EQ(program.ExitStatus(), QProcess::NormalExit);
        return {program.ExitCode(), program.Stdout().toStdString(), program.Stderr().toStdString()};
    }

    fs::path Data() const { return RunningProgram::DataDirectory(home_.Path()); }

    // Ana's listing, and the other data files, as the program keeps them.
    void WriteDataFiles() {
        fs::create_directories(Data());
        WriteBytes(Data() / "Rolmena.lst", "1\r\n\"Ana\",");
        WriteBytes(Data() / "Ana.pgl", "0\r\n");
        WriteBytes(Data() / "Canais.lst", "1\r\n\"005 - Cinco\",");
    }

    static bool IsCalendar(const std::string& bytes) {
        return bytes.starts_with("BEGIN:VCALENDAR\r\n") && bytes.ends_with("END:VCALENDAR\r\n");
    }

    TempDir home_;
};

TEST_F(CommandLineTest, HelpSpeaksPortugueseAndShowsEveryOptionWithItsArguments) {
    const Answer help = Run({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.err, "");
    EXPECT_TRUE(help.out.starts_with("Uso: rolmena")) << help.out;
    EXPECT_NE(help.out.find("Opções:"), std::string::npos) << help.out;
    for (const char* english : {"Usage", "Options", "Displays", "help on"}) {
        EXPECT_EQ(help.out.find(english), std::string::npos) << english << "\n" << help.out;
    }
    for (const TerminalOption& option : TerminalOptions()) {
        std::string synopsis(option.name);
        if (!option.arguments.empty()) {
            synopsis += " " + std::string(option.arguments);
        }
        EXPECT_NE(help.out.find(synopsis), std::string::npos) << synopsis << "\n" << help.out;
        if (!option.shortName.empty()) {
            EXPECT_NE(
                help.out.find(std::string(option.shortName) + ", " + std::string(option.name)),
                std::string::npos)
                << help.out;
            EXPECT_EQ(Run({std::string(option.shortName)}), Run({std::string(option.name)}));
        }
    }
    EXPECT_NE(help.out.find("--export-ics NOME ARQUIVO"), std::string::npos);
    // No line wider than a terminal.
    std::size_t start = 0;
    while (start < help.out.size()) {
        const std::size_t end = help.out.find('\n', start);
        const std::string line = help.out.substr(start, end - start);
        EXPECT_LE(QString::fromStdString(line).size(), 79) << line;
        start = end + 1;
    }
}

// A wrong command line is judged before any window system is reached: the
// same answer, in Portuguese, with a display and without one.
TEST_F(CommandLineTest, AWrongCommandLineIsAnsweredTheSameWithAndWithoutADisplay) {
    const std::string seeHelp = "As opções são mostradas por: rolmena --help\n";
    const std::string version = std::string("Rolmena ") + build_info::kVersion + "\n";
    const struct {
        std::vector<std::string> arguments;
        Answer expected;
    } cases[] = {
        {{"--no-such-option"},
         {1, "", "rolmena: opção desconhecida: \"--no-such-option\"\n" + seeHelp}},
        {{"-platform", "offscreen", "-x"},
         {1, "", "rolmena: opção desconhecida: \"-x\"\n" + seeHelp}},
        {{"--help=all"}, {1, "", "rolmena: opção desconhecida: \"--help=all\"\n" + seeHelp}},
        {{"Ana"}, {1, "", "rolmena: argumento inesperado: \"Ana\"\n" + seeHelp}},
        {{"--export-ics"}, {2, "", "Uso: rolmena --export-ics NOME ARQUIVO\n"}},
        {{"--export-ics", "Ana"}, {2, "", "Uso: rolmena --export-ics NOME ARQUIVO\n"}},
        // The window system's own options pass, with their values.
        {{"-style", "fusion", "-platform", "offscreen", "--reverse", "--version"},
         {0, version, ""}},
        {{"-style=fusion", "-v"}, {0, version, ""}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        EXPECT_EQ(Run(c.arguments, false), c.expected);
        EXPECT_EQ(Run(c.arguments, true), c.expected);
    }
}

// The program's own files are never written over by a calendar, however the
// path reaches them.
TEST_F(CommandLineTest, ExportRefusesTheProgramsOwnFiles) {
    WriteDataFiles();
    fs::create_directories(home_.Path() / "cal");
    fs::create_symlink(Data() / "Canais.lst", home_.Path() / "cal" / "link.ics");
    const fs::path paths[] = {
        Data() / "Ana.pgl",
        Data() / "Rolmena.lst",
        Data() / "Bia.pgl",
        home_.Path() / "cal" / "link.ics",
        home_.Path() / "cal" / ".." / "data" / "Rolmena" / "Rolmena.lock",
    };
    for (const fs::path& path : paths) {
        SCOPED_TRACE(path.string());
        const Answer answer = Run({"--export-ics", "Ana", path.string()});
        EXPECT_EQ(answer.exitCode, 1);
        EXPECT_EQ(answer.err, "O arquivo \"" + path.string() +
                                  "\" fica na pasta de dados do Rolmena, \"" + Data().string() +
                                  "\", e não é substituído pelo calendário. Escolha um arquivo "
                                  "fora dessa pasta.\n");
    }
    EXPECT_EQ(ReadBytes(Data() / "Ana.pgl"), "0\r\n");
    EXPECT_EQ(ReadBytes(Data() / "Rolmena.lst"), "1\r\n\"Ana\",");
    EXPECT_EQ(ReadBytes(Data() / "Canais.lst"), "1\r\n\"005 - Cinco\",");
    EXPECT_TRUE(fs::is_symlink(home_.Path() / "cal" / "link.ics"));
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(Data())) {
        files.push_back(entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Ana.pgl", "Canais.lst", "Rolmena.lst"}));
}

// A link is written through and stays a link; a pipe is written into; "-"
// is standard output.
TEST_F(CommandLineTest, ExportWritesThroughLinksIntoPipesAndToStandardOutput) {
    WriteDataFiles();
    const fs::path synced = home_.Path() / "sincronizada";
    fs::create_directories(synced);
    WriteBytes(synced / "Ana.ics", "an older calendar");
    fs::create_symlink("sincronizada/Ana.ics", home_.Path() / "Ana.ics");

    Answer answer = Run({"--export-ics", "Ana", (home_.Path() / "Ana.ics").string()});
    EXPECT_EQ(answer, (Answer{0, "", ""}));
    EXPECT_TRUE(fs::is_symlink(home_.Path() / "Ana.ics"));
    EXPECT_TRUE(IsCalendar(ReadBytes(synced / "Ana.ics")));

    answer = Run({"--export-ics", "Ana", "-"});
    EXPECT_EQ(answer.exitCode, 0) << answer.err;
    EXPECT_TRUE(IsCalendar(answer.out)) << answer.out;
    EXPECT_FALSE(fs::exists(home_.Path() / "-"));

    const fs::path fifo = home_.Path() / "calendario";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    answer = Run({"--export-ics", "Ana", fifo.string()});
    EXPECT_EQ(answer, (Answer{0, "", ""}));
    std::string read(65536, '\0');
    const ssize_t got = ::read(reader, read.data(), read.size());
    ::close(reader);
    read.resize(got > 0 ? std::size_t(got) : 0);
    EXPECT_TRUE(IsCalendar(read)) << read;
    EXPECT_EQ(fs::symlink_status(fifo).type(), fs::file_type::fifo);
}

// A device is written into, never replaced by a file; root may replace what
// sits in /dev, so the test makes a null device of its own.
TEST_F(CommandLineTest, ExportWritesIntoACharacterDevice) {
    WriteDataFiles();
    const fs::path device = home_.Path() / "nulo";
    if (::mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
        GTEST_SKIP() << "no device can be made here: " << std::strerror(errno);
    }
    const Answer answer = Run({"--export-ics", "Ana", device.string()});
    EXPECT_EQ(answer, (Answer{0, "", ""}));
    EXPECT_EQ(fs::symlink_status(device).type(), fs::file_type::character);
}

// Paths in Latin-1 bytes, from an older system: the home the listing is found
// in, and the file written, are the ones named.
TEST_F(CommandLineTest, ExportTakesPathsAsTheSystemGivesTheirBytes) {
    const std::string home = (home_.Path() / "jos\xE9").string();
    const fs::path data = fs::path(home) / ".local" / "share" / "Rolmena";
    fs::create_directories(data);
    WriteBytes(data / "Ana.pgl", "0\r\n");
    const std::string file = (home_.Path() / "caf\xE9.ics").string();

    RunningProgram program(home_.Path());
    program.UnsetEnvironment("XDG_DATA_HOME");
    ASSERT_TRUE(program.StartWithBytes({"--export-ics", "Ana", file}, {{"HOME", home}}));
    ASSERT_TRUE(program.WaitForEnd());
    EXPECT_EQ(program.ExitCode(), 0) << program.Stderr().toStdString();
    EXPECT_TRUE(IsCalendar(ReadBytes(file)));

    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(home_.Path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"caf\xE9.ics", "jos\xE9", "runtime"}));
}

}  // namespace
}  // namespace rolmena::testing
