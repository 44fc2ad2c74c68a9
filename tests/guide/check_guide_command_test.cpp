// `rolmena --check-guide FILE`, run for real where no window system can be
// reached.
#include <gtest/gtest.h>
#include <QProcess>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "guide_files.h"

namespace rolmena::testing {
namespace {

// The exit code and both output streams of one run of the real program, as Run collects them.
struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Runs the built binary as a separate process with a temporary directory as its home. The user
// catalogue and data files are therefore read from home_, never from the account running the
// tests.
class CheckGuideCommandTest : public ::testing::Test {
  protected:
    Outcome Check(const std::filesystem::path& file) {
        // The path goes through std::string into QString, so the program receives the same path
        // the test later prints in its expected messages.
        return Run({"--check-guide", QString::fromStdString(file.string())});
    }
    // extraEnvironment is inserted first, so HOME, XDG_DATA_HOME, TZ and QT_QPA_PLATFORM below
    // always override it. Removing DISPLAY and WAYLAND_DISPLAY while forcing xcb means the command
    // must work with no window system reachable.
    Outcome Run(const QStringList& arguments,
                const std::vector<std::pair<QString, QString>>& extraEnvironment = {}) {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : extraEnvironment) {
            environment.insert(name, value);
        }
        environment.insert("HOME", QString::fromStdString(home_.Path().string()));
        environment.insert("XDG_DATA_HOME",
                           QString::fromStdString((home_.Path() / "data").string()));
        // A fixed zone makes the printed local start times in the expectations predictable.
        environment.insert("TZ", "America/Sao_Paulo");
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(ROLMENA_BINARY), arguments);
        // A run longer than 60 seconds fails here instead of blocking the suite.
        EXPECT_TRUE(program.waitForFinished(60000));
        // A crash or kill fails the test even though an exit code is still read below.
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        return {program.exitCode(), program.readAllStandardOutput().toStdString(),
                program.readAllStandardError().toStdString()};
    }
    std::filesystem::path Write(std::string_view name, std::string_view bytes) {
        const std::filesystem::path file = home_.Path() / name;
        WriteBytes(file, bytes);
        return file;
    }

    // Serves as HOME for every run and also holds the files written by Write. Each test gets a
    // fresh one.
    TempDir home_;
};

// Three described channels and three programmes. tvi.pt has programmes but no <channel> element.
// The starts use offsets -0300 and +0000, so the printed times depend on TZ.
constexpr const char* kGuide = R"(
<channel id="globo.br"><display-name>Globo</display-name><display-name>13</display-name></channel>
<channel id="sportv.br"><display-name>SporTV HD</display-name></channel>
<channel id="espn.br"><display-name>ESPN</display-name></channel>
<programme channel="globo.br" start="20240310220000 -0300"><title>Fantástico</title></programme>
<programme channel="sportv.br" start="20240309120000 +0000"><title>Futebol</title></programme>
<programme channel="tvi.pt" start="20240310230000 +0000"><title>Jornal</title></programme>
)";

// In São Paulo time, 20240309120000 +0000 prints as 09/03/2024 09:00 and 20240310220000 -0300 as
// 22:00 on the 10th. The tvi.pt start, 23:00 UTC, is 20:00 local and falls between them. The count
// of 4 channels includes tvi.pt, which is known only from its programme. The file is gzipped, so
// compressed guides are read as well.
TEST_F(CheckGuideCommandTest, TellsWhatItUnderstoodOfACleanGuide) {
    const std::filesystem::path file = Write("guia.xml.gz", Gzipped(GuideXml(kGuide)));
    const Outcome outcome = Check(file);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out, "Guia: " + file.string() +
                               "\n"
                               "Canais: 4\n"
                               "  globo.br (Globo, 13) → 013 - Rede Globo\n"
                               "  sportv.br (SporTV HD) → sem correspondência\n"
                               "  espn.br (ESPN) → sem correspondência\n"
                               "  tvi.pt (sem descrição no guia) → sem correspondência\n"
                               "Programas: 3\n"
                               "Primeiro início: 09/03/2024 09:00\n"
                               "Último início: 10/03/2024 22:00\n");
}

// A Canais.lst under XDG_DATA_HOME/Rolmena, written as a count line then quoted, comma-separated
// entries, is used instead of the built-in catalogue. Number 13 is not in it, so Globo is expected
// to land on "045 - Globo".
TEST_F(CheckGuideCommandTest, MatchesAgainstTheUsersOwnCatalogue) {
    std::filesystem::create_directories(home_.Path() / "data" / "Rolmena");
    WriteBytes(home_.Path() / "data" / "Rolmena" / "Canais.lst",
               "2\r\n\"021 - ESPN\",\"045 - Globo\",");
    const Outcome outcome = Check(Write("guia.xml", GuideXml(kGuide)));
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("  globo.br (Globo, 13) → 045 - Globo\n"), std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("  espn.br (ESPN) → 021 - ESPN\n"), std::string::npos);
    EXPECT_NE(outcome.out.find("  sportv.br (SporTV HD) → sem correspondência\n"),
              std::string::npos);
}

TEST_F(CheckGuideCommandTest, EndsWithThreeWhenTheGuideHasProblems) {
    const std::string whole = GuideXml(std::string(kGuide) + R"(<programme channel="globo.br">
<title>Sem início</title></programme>
)");
    const std::filesystem::path file = Write("guia.xml", whole.substr(0, whole.size() - 4));
    const Outcome outcome = Check(file);
    EXPECT_EQ(outcome.exitCode, 3);
    EXPECT_NE(outcome.out.find("Programas: 3\n"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("Deixados de fora:\n  linha 10: programa sem horário de início "
                               "(1 ao todo)\n"),
              std::string::npos)
        << outcome.out;
    const std::string name = "\"" + file.string() + "\"";
    EXPECT_EQ(outcome.err, name + ", linha 12: o arquivo termina antes do fim do guia.\n" + name +
                               ", linha 10: programa sem horário de início.\n");
}

// The same slot written twice by a guide that joins two sources.
TEST_F(CheckGuideCommandTest, NamesTheFirstOfTheProgrammesThatOverlap) {
    // kGuide's three programmes plus these five make eight, yet seven are expected: the repeated
    // ESPN programme, with the same start, stop and title, is counted once and is not an overlap.
    // The two overlaps are Altas Horas (23:30, before Domingão's 00:00) and Jornal da Globo
    // (00:00, before Altas Horas ends at 00:30). Only the first is named.
    const std::filesystem::path file = Write("guia.xml", GuideXml(std::string(kGuide) + R"(
<programme channel="globo.br" start="20240310230000 -0300" stop="20240311000000 -0300"><title>Domingão</title></programme>
<programme channel="globo.br" start="20240310233000 -0300" stop="20240311003000 -0300"><title>Altas Horas</title></programme>
<programme channel="globo.br" start="20240311000000 -0300" stop="20240311010000 -0300"><title>Jornal da Globo</title></programme>
<programme channel="espn.br" start="20240310200000 -0300" stop="20240310220000 -0300"><title>Futebol</title></programme>
<programme channel="espn.br" start="20240310200000 -0300" stop="20240310220000 -0300"><title>Futebol</title></programme>
)"));
    const Outcome outcome = Check(file);
    EXPECT_EQ(outcome.exitCode, 3);
    EXPECT_NE(outcome.out.find("Programas: 7\n"), std::string::npos) << outcome.out;
    EXPECT_EQ(outcome.err, "\"" + file.string() +
                               "\": 2 programas começam antes do fim do anterior no mesmo canal; "
                               "o primeiro: \"Altas Horas\" em globo.br (Globo), às 10/03/2024 "
                               "23:30, antes do fim de \"Domingão\" (00:00).\n");
}

// Three exit codes are covered: 1 when the file is missing or is not an XMLTV guide, and 2 for a
// missing argument. In those cases nothing goes to stdout.
TEST_F(CheckGuideCommandTest, EndsWithOneWhenTheFileCannotBeRead) {
    const Outcome missing = Check(home_.Path() / "nenhum.xml");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "Não foi possível abrir o arquivo \"" +
                               (home_.Path() / "nenhum.xml").string() +
                               "\": o arquivo não existe.\n");
    const Outcome noFile = Run({"--check-guide"});
    EXPECT_EQ(noFile.exitCode, 2);
    EXPECT_EQ(noFile.err, "Uso: rolmena --check-guide ARQUIVO\n");
    const Outcome notAGuide = Check(Write("feed.xml", "<rss/>"));
    EXPECT_EQ(notAGuide.exitCode, 1);
    EXPECT_EQ(notAGuide.err, "\"" + (home_.Path() / "feed.xml").string() +
                                 "\", linha 1: não é um guia XMLTV: o elemento principal é "
                                 "<rss>, e não <tv>.\n");
}

// What is no regular file is refused at once: a FIFO that nobody writes
// into would otherwise keep the program waiting for ever.
TEST_F(CheckGuideCommandTest, RefusesWhatIsNoRegularFileAtOnce) {
    const std::filesystem::path fifo = home_.Path() / "guia.fifo";
    // Nobody ever opens the FIFO for writing, so any read from it would block. The check has to
    // return with exit code 1 without reading.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::filesystem::path file;
        const char* reason;
    } cases[] = {
        {fifo, "é um pipe nomeado (FIFO), não um arquivo comum"},
        {"/dev/zero", "é um dispositivo, não um arquivo comum"},
        {home_.Path(), "é uma pasta, não um arquivo"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.string());
        const Outcome outcome = Check(c.file);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.out, "");
        EXPECT_EQ(outcome.err, "Não foi possível abrir o arquivo \"" + c.file.string() +
                                   "\": " + c.reason + ".\n");
    }
}

TEST_F(CheckGuideCommandTest, WritesItsNumbersAsPortugueseDoes) {
    std::string body;
    for (int at = 0; at < 1234; ++at) {
        body += "<programme channel=\"a\" start=\"20240101100000\"><title>P" + std::to_string(at) +
                "</title></programme>\n";
    }
    for (int at = 0; at < 1001; ++at) {
        body += "<programme channel=\"a\" start=\"20240101100000\"/>\n";
    }
    const std::filesystem::path file = Write("guia.xml", GuideXml(body));
    const Outcome outcome = Run({"--check-guide", QString::fromStdString(file.string())},
                                {{"LC_ALL", "C.UTF-8"}, {"LANG", "en_US.UTF-8"}});
    EXPECT_EQ(outcome.exitCode, 3);
    EXPECT_NE(outcome.out.find("Programas: 1.234\n"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("  linha 1.237: programa sem título (1.001 ao todo)\n"),
              std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.err.find(", linha 1.237: programa sem título (1.001 vezes, a primeira "
                               "nesta linha).\n"),
              std::string::npos)
        << outcome.err;
}

// The real program, its peak memory as the system counted it.
struct MeasuredRun {
    // Set from the child's wait status. It stays -1 if spawning or waiting fails, or if the child
    // did not exit normally.
    int exitCode = -1;
    std::uint64_t peakBytes = 0;
    std::string err;
};

// Uses posix_spawn and wait4 instead of QProcess so the resource usage of exactly this child can
// be read. stdout is discarded and stderr is written to a file that is read back after exit.
MeasuredRun RunMeasured(const std::filesystem::path& home, const std::filesystem::path& file) {
    MeasuredRun run;
    // The program is started as a copy of this process, whose peak it would
    // inherit: the peak is brought down to what this process holds now.
    if (std::ofstream clearRefs("/proc/self/clear_refs"); !(clearRefs << "5" << std::flush)) {
        ADD_FAILURE() << "cannot reset this process's peak memory";
        return run;
    }
    const std::filesystem::path errFile = home / "stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0600);
    // argv and envp are kept in one vector, split at argumentCount. The child gets only the four
    // variables added here, not this process's environment.
    std::vector<std::string> strings = {ROLMENA_MEASURED_BINARY, "--check-guide", file.string()};
    const std::size_t argumentCount = strings.size();
    strings.push_back("HOME=" + home.string());
    strings.push_back("XDG_DATA_HOME=" + (home / "data").string());
    strings.push_back("TZ=UTC");
    strings.push_back("QT_QPA_PLATFORM=xcb");
    // These pointers point into strings, so strings must not change until posix_spawn has
    // returned.
    std::vector<char*> arguments;
    std::vector<char*> environment;
    for (std::size_t at = 0; at < strings.size(); ++at) {
        (at < argumentCount ? arguments : environment).push_back(strings[at].data());
    }
    // posix_spawn needs both arrays to end with a null pointer.
    arguments.push_back(nullptr);
    environment.push_back(nullptr);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, ROLMENA_MEASURED_BINARY, &actions, nullptr,
                                    arguments.data(), environment.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "posix_spawn: " << spawned;
        return run;
    }
    int status = 0;
    rusage usage{};
    // wait4 fills usage for this child alone. A different result means the peak below would not be
    // the program's.
    if (::wait4(child, &status, 0, &usage) != child) {
        ADD_FAILURE() << "wait4";
        return run;
    }
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // For example, ru_maxrss 70000 gives 71,680,000 bytes.
    run.peakBytes = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024;  // kilobytes
    run.err = ReadBytes(errFile);
    return run;
}

// Whatever a file holds, reading it costs at most about its own size in
// memory: the program stops where a hostile file would make it hold far
// more (the parser's state for each open element, one name or attribute
// kept whole).
TEST_F(CheckGuideCommandTest, NeedsNoMoreMemoryThanAboutTheFileItself) {
    // 64 MiB (67,108,864 bytes) is allowed for the program itself on top of the file's size.
    constexpr std::uint64_t kProgramItself = std::uint64_t{64} << 20;
    const std::string start =
        "<?xml version=\"1.0\"?>\n<tv>\n<programme channel=\"a\" "
        "start=\"20240101100000\"><title>Antes</title></programme>\n";
    // Written a megabyte at a time, so that this process stays small.
    const auto repeated = [](std::ofstream& out, std::string_view piece, std::size_t times) {
        // For the 3-byte "<a>", one block holds 1,048,576 / 3 = 349,525 pieces. For 3,000,000
        // pieces, eight full blocks write 2,796,200 and the last write takes the remaining
        // 203,800.
        const std::size_t perMegabyte = (std::size_t{1} << 20) / piece.size();
        std::string block;
        for (std::size_t at = 0; at < perMegabyte; ++at) {
            block += piece;
        }
        for (std::size_t done = 0; done < times; done += perMegabyte) {
            out << std::string_view(block).substr(
                0, std::min(perMegabyte, times - done) * piece.size());
        }
    };
    const struct {
        const char* what;
        std::function<void(std::ofstream&)> hostile;
    } cases[] = {
        {"three million nested elements",
         [&](std::ofstream& out) {
             // This gives 3,000,000 open elements followed by as many closes, about 21 MB of file
             // in all.
             repeated(out, "<a>", 3000000);
             repeated(out, "</a>", 3000000);
         }},
        {"an attribute of 48 MB",
         [&](std::ofstream& out) {
             out << "<channel id=\"";
             repeated(out, "x", std::size_t{48} << 20);
             out << "\"/>";
         }},
        {"an element's name of 48 MB",
         [&](std::ofstream& out) {
             out << "<";
             repeated(out, "x", std::size_t{48} << 20);
             out << "/>";
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::filesystem::path file = home_.Path() / "guia.xml";
        {
            // The stream is closed at the end of this block, before the file's size is taken and
            // the program reads it.
            std::ofstream out(file, std::ios::binary | std::ios::trunc);
            out << start;
            c.hostile(out);
            out << "</tv>\n";
        }
        const std::uint64_t size = std::filesystem::file_size(file);
        const MeasuredRun run = RunMeasured(home_.Path(), file);
        // Each hostile part follows a valid programme. The run must stop reading, report the
        // interruption and end with 3, with its peak within the file's size plus kProgramItself,
        // about 112 MiB for the 48 MB cases.
        EXPECT_EQ(run.exitCode, 3) << run.err;
        EXPECT_NE(run.err.find("a leitura foi interrompida."), std::string::npos) << run.err;
        EXPECT_LE(run.peakBytes, size + kProgramItself)
            << "peak " << (run.peakBytes >> 20) << " MB for a file of " << (size >> 20) << " MB";
    }
}

}  // namespace
}  // namespace rolmena::testing
