#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/virtual_display.h"

namespace rolmena {
namespace {

namespace fs = std::filesystem;
using testing::TempDir;

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::ostream& operator<<(std::ostream& stream, const Outcome& outcome) {
    return stream << "exit " << outcome.exitCode << "\nstdout:\n"
                  << outcome.out << "\nstderr:\n"
                  << outcome.err;
}

constexpr int kMinutes = 60000;

Outcome RunProgram(
    const std::string& program, const std::vector<std::string>& arguments,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment(),
    int milliseconds = 4 * kMinutes) {
    QStringList qtArguments;
    for (const std::string& argument : arguments) {
        qtArguments << QString::fromStdString(argument);
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QString::fromStdString(program), qtArguments);
    Outcome outcome;
    if (!process.waitForFinished(milliseconds)) {
        process.kill();
        process.waitForFinished();
        outcome.err = "did not finish: " + process.errorString().toStdString();
        return outcome;
    }
    outcome.out = process.readAllStandardOutput().toStdString();
    outcome.err = process.readAllStandardError().toStdString();
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return outcome;
}

const std::string kId = ROLMENA_APP_ID;

// Every file an installation holds, relative to its prefix.
std::set<std::string> ExpectedFiles() {
    std::set<std::string> files = {
        "bin/rolmena",
        "share/applications/" + kId + ".desktop",
        "share/icons/hicolor/scalable/apps/" + kId + ".svg",
        "share/metainfo/" + kId + ".metainfo.xml",
        "share/man/man1/rolmena.1.gz",
        "share/man/pt/man1/rolmena.1.gz",
        "share/doc/rolmena/README",
        "share/doc/rolmena/copyright",
        "share/doc/rolmena/changelog.gz",
        "share/lintian/overrides/rolmena",
    };
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string square = std::to_string(size) + "x" + std::to_string(size);
        files.insert("share/icons/hicolor/" + square + "/apps/" + kId + ".png");
    }
    return files;
}

std::set<std::string> FilesUnder(const fs::path& root) {
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
        if (!entry.is_directory()) {
            files.insert(fs::relative(entry.path(), root).generic_string());
        }
    }
    return files;
}

// One installation into a temporary prefix, shared by the tests of a run.
class Installation : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        prefix_ = new TempDir;
        installed_ = RunProgram(
            ROLMENA_CMAKE, {"--install", ROLMENA_BUILD_DIR, "--prefix", prefix_->Path().string()});
    }
    static void TearDownTestSuite() {
        delete prefix_;
        prefix_ = nullptr;
    }
    void SetUp() override { ASSERT_EQ(installed_.exitCode, 0) << installed_; }

    static fs::path Prefix() { return prefix_->Path(); }

  private:
    static inline TempDir* prefix_ = nullptr;
    static inline Outcome installed_;
};

TEST_F(Installation, PutsTheProgramItsMenuEntryIconsMetainfoAndManPageInPlace) {
    EXPECT_EQ(FilesUnder(Prefix()), ExpectedFiles());
    const fs::perms execute =
        fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec;
    EXPECT_EQ(fs::status(Prefix() / "bin/rolmena").permissions() & execute, execute);
}

TEST_F(Installation, TheStandardValidatorsAcceptWhatDescribesTheProgram) {
    // desktop-file-validate exits non-zero on errors and names warnings
    // "warning:"; a hint is a suggestion only.
    const Outcome desktop = RunProgram(
        "desktop-file-validate", {(Prefix() / "share/applications" / (kId + ".desktop")).string()});
    EXPECT_EQ(desktop.exitCode, 0) << desktop;
    EXPECT_EQ(desktop.out.find("error:"), std::string::npos) << desktop;
    EXPECT_EQ(desktop.out.find("warning:"), std::string::npos) << desktop;

    const Outcome metainfo = RunProgram(
        "appstreamcli", {"validate", "--no-net", "--no-color",
                         (Prefix() / "share/metainfo" / (kId + ".metainfo.xml")).string()});
    EXPECT_EQ(metainfo.exitCode, 0) << metainfo;

    // Each man page's NAME line, as apropos and whatis index it.
    for (const char* page : {"share/man/man1/rolmena.1.gz", "share/man/pt/man1/rolmena.1.gz"}) {
        const Outcome manPage = RunProgram("lexgrog", {(Prefix() / page).string()});
        EXPECT_EQ(manPage.exitCode, 0) << page << "\n" << manPage;
        EXPECT_NE(manPage.out.find("\"rolmena - "), std::string::npos) << page << "\n" << manPage;
    }
}

// The value of `key` in a desktop entry, or "" when it has none.
std::string DesktopEntryValue(const fs::path& file, const std::string& key) {
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key + "=", 0) == 0) {
            return line.substr(key.size() + 1);
        }
    }
    return {};
}

using testing::VirtualDisplay;

// The id of the top-level window with this title, as xwininfo lists it, or
// "" while there is none.
std::string FindWindow(const std::string& display, const std::string& title) {
    const Outcome tree = RunProgram("xwininfo", {"-display", display, "-root", "-children"});
    std::istringstream lines(tree.out);
    for (std::string line; std::getline(lines, line);) {
        std::smatch found;
        if (line.find("\"" + title + "\":") != std::string::npos &&
            std::regex_search(line, found, std::regex("0x[0-9a-f]+"))) {
            return found.str();
        }
    }
    return {};
}

// Docks and task bars of X11 desktops tie a window to its menu entry by the
// window's class, which the menu entry names as StartupWMClass. Tried with
// the installed program and menu entry on an X server of the test's own.
TEST_F(Installation, TheWindowClassIsTheOneTheMenuEntryNames) {
    for (const char* tool : {"Xvfb", "xwininfo", "xprop"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            GTEST_SKIP() << tool << " is not installed (scripts/install-deps.sh --tests has it)";
        }
    }
    const std::string startupClass =
        DesktopEntryValue(Prefix() / "share/applications" / (kId + ".desktop"), "StartupWMClass");
    ASSERT_FALSE(startupClass.empty()) << "the menu entry names no window class";

    VirtualDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    const TempDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("DISPLAY", QString::fromStdString(display.Name()));
    environment.remove("XAUTHORITY");
    environment.remove("WAYLAND_DISPLAY");
    environment.insert("HOME", QString::fromStdString(home.Path().string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString((home.Path() / "data").string()));
    environment.insert("XDG_CONFIG_HOME",
                       QString::fromStdString((home.Path() / "config").string()));
    environment.insert("DBUS_SESSION_BUS_ADDRESS",
                       QString::fromStdString("unix:path=" + (home.Path() / "no-bus").string()));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.start(QString::fromStdString((Prefix() / "bin/rolmena").string()), {});
    ASSERT_TRUE(program.waitForStarted(10000));
    // The window is all this test needs: the program goes when it ends.
    struct StopAtEnd {
        QProcess& process;
        ~StopAtEnd() {
            process.kill();
            process.waitForFinished(10000);
        }
    } stopAtEnd{program};

    std::string window;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            window = FindWindow(display.Name(), "TV por assinatura - Descrição");
            return !window.empty() || program.state() == QProcess::NotRunning;
        },
        30000));
    ASSERT_FALSE(window.empty()) << program.readAllStandardError().toStdString();

    const Outcome wmClass =
        RunProgram("xprop", {"-display", display.Name(), "-id", window, "WM_CLASS"});
    ASSERT_EQ(wmClass.exitCode, 0) << wmClass;
    // WM_CLASS(STRING) = "instance", "class"
    std::smatch names;
    ASSERT_TRUE(std::regex_search(wmClass.out, names, std::regex("= \"([^\"]*)\", \"([^\"]*)\"")))
        << wmClass;
    EXPECT_EQ(names[2].str(), startupClass) << wmClass;
}

// Asked for help or its version, the program answers on the terminal and ends:
// no display is needed, no window opens and no file of the user's is touched.
TEST_F(Installation, TheProgramAnswersHelpAndVersionWithoutADisplay) {
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string out;  // expected on standard output, whole or in part
        bool whole;
        std::string err;  // expected on standard error, in part
    };
    const Case cases[] = {
        {{"--version"}, 0, "Rolmena " ROLMENA_VERSION "\n", true, ""},
        {{"--help"}, 0, "Uso: ", false, ""},
        {{"-h"}, 0, "--version", false, ""},
        {{"-v"}, 0, "Rolmena " ROLMENA_VERSION "\n", true, ""},
        // Qt's own options are known; anything else is refused before any
        // window opens.
        {{"-platform", "offscreen", "--no-such-option"}, 1, "", true, "no-such-option"},
    };
    const TempDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* variable : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        environment.remove(QString::fromLatin1(variable));
    }
    environment.insert("HOME", QString::fromStdString(home.Path().string()));
    environment.insert("XDG_DATA_HOME", QString::fromStdString((home.Path() / "data").string()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        const Outcome outcome =
            RunProgram((Prefix() / "bin/rolmena").string(), c.arguments, environment);
        EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome;
        if (c.whole) {
            EXPECT_EQ(outcome.out, c.out) << outcome;
        } else {
            EXPECT_NE(outcome.out.find(c.out), std::string::npos) << outcome;
        }
        EXPECT_NE(outcome.err.find(c.err), std::string::npos) << outcome;
    }
    EXPECT_TRUE(fs::is_empty(home.Path())) << "the program made files in its home";
}

// The package as the README builds it: the program alone, in Release, from a
// build tree of its own (test.sh shares the one CI builds first), packed by
// cpack and unpacked again. The tests of one run share it.
class DebianPackage : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        out_ = new TempDir;
        const std::string tree = ROLMENA_PACKAGE_BUILD_DIR;
        Outcome step = RunProgram(
            ROLMENA_CMAKE,
            {"-S", ROLMENA_SOURCE_DIR, "-B", tree, "-G", ROLMENA_CMAKE_GENERATOR,
             "-DCMAKE_BUILD_TYPE=Release", "-DROLMENA_BUILD_TESTS=OFF",
             "-DROLMENA_BUILD_BENCHMARKS=OFF",
             std::string("-DROLMENA_WARNINGS_AS_ERRORS=") + ROLMENA_WARNINGS_AS_ERRORS_VALUE});
        if (step.exitCode == 0) {
            // A first build, on a busy machine, takes long.
            step = RunProgram(ROLMENA_CMAKE, {"--build", tree},
                              QProcessEnvironment::systemEnvironment(), 25 * kMinutes);
        }
        if (step.exitCode == 0) {
            step = RunProgram(ROLMENA_CPACK, {"--config", tree + "/CPackConfig.cmake", "-G", "DEB",
                                              "-B", out_->Path().string()});
        }
        made_ = step;
        for (const auto& entry : fs::directory_iterator(out_->Path())) {
            if (entry.path().extension() == ".deb") {
                packages_.push_back(entry.path());
            }
        }
        if (packages_.size() == 1) {
            RunProgram("dpkg-deb", {"--extract", Deb(), Unpacked().string()});
        }
    }
    static void TearDownTestSuite() {
        delete out_;
        out_ = nullptr;
        packages_.clear();
    }
    void SetUp() override {
        ASSERT_EQ(made_.exitCode, 0) << made_;
        ASSERT_EQ(packages_.size(), 1u) << made_;
    }

    static std::string Deb() { return packages_.front().string(); }
    static fs::path Unpacked() { return out_->Path() / "unpacked"; }

  private:
    static inline TempDir* out_ = nullptr;
    static inline Outcome made_;
    static inline std::vector<fs::path> packages_;
};

TEST_F(DebianPackage, HoldsEveryInstalledFileAndDependsOnTheLibrariesItLinks) {
    EXPECT_EQ(FilesUnder(Unpacked() / "usr"), ExpectedFiles());

    const Outcome fields =
        RunProgram("dpkg-deb", {"--field", Deb(), "Package", "Version", "Depends", "Recommends"});
    ASSERT_EQ(fields.exitCode, 0) << fields;
    EXPECT_NE(fields.out.find("Package: rolmena\n"), std::string::npos) << fields;
    EXPECT_NE(fields.out.find("Version: " ROLMENA_VERSION "\n"), std::string::npos) << fields;
    // Found by dpkg-shlibdeps in the binary; the X11 plugin comes with
    // libqt6gui6, the Wayland one is recommended.
    for (const char* dependency :
         {"libqt6widgets6", "libqt6gui6", "libqt6printsupport6", "libstdc++6", "qt6-wayland"}) {
        EXPECT_NE(fields.out.find(dependency), std::string::npos) << dependency << "\n" << fields;
    }
}

// What a packager runs on a package before anyone installs it.
TEST_F(DebianPackage, LintianFindsNothingToReport) {
    if (QStandardPaths::findExecutable(QStringLiteral("lintian")).isEmpty()) {
        GTEST_SKIP() << "lintian is not installed (scripts/install-deps.sh --tests has it)";
    }
    const Outcome lintian = RunProgram(
        "lintian", {"--no-cfg", "--pedantic", "--display-info", "--fail-on", "none", Deb()});
    EXPECT_EQ(lintian.exitCode, 0) << lintian;
    EXPECT_EQ(lintian.out, "") << lintian;
}

// The program is built as Debian builds its packages: relocations made
// read-only and bound at start, a position-independent executable, the
// checked variants of the C library's buffer functions, and no library search
// path of its own.
TEST_F(DebianPackage, TheProgramIsBuiltHardened) {
    const std::string binary = (Unpacked() / "usr/bin/rolmena").string();
    const Outcome headers = RunProgram(
        "readelf", {"--wide", "--file-header", "--program-headers", "--dynamic", binary});
    ASSERT_EQ(headers.exitCode, 0) << headers;
    EXPECT_NE(headers.out.find("DYN (Position-Independent Executable file)"), std::string::npos)
        << headers;
    EXPECT_NE(headers.out.find("GNU_RELRO"), std::string::npos) << headers;
    EXPECT_TRUE(std::regex_search(headers.out, std::regex("\\(FLAGS\\).*BIND_NOW"))) << headers;
    EXPECT_EQ(headers.out.find("PATH)"), std::string::npos) << headers;  // RPATH, RUNPATH

    const Outcome symbols = RunProgram("readelf", {"--wide", "--dyn-syms", binary});
    ASSERT_EQ(symbols.exitCode, 0) << symbols;
    EXPECT_TRUE(std::regex_search(symbols.out, std::regex("UND __[a-z_]+_chk@"))) << symbols;
    EXPECT_NE(symbols.out.find("__stack_chk_fail"), std::string::npos) << symbols;
}

// The changes of the version packed head the changelog.
TEST_F(DebianPackage, TheChangelogBeginsWithThisVersion) {
    const Outcome changelog =
        RunProgram("gzip", {"-dc", (Unpacked() / "usr/share/doc/rolmena/changelog.gz").string()});
    ASSERT_EQ(changelog.exitCode, 0) << changelog;
    EXPECT_EQ(changelog.out.substr(0, changelog.out.find('\n')),
              "rolmena (" ROLMENA_VERSION ") unstable; urgency=medium");
}

}  // namespace
}  // namespace rolmena
