#include <gtest/gtest.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "support/temp_dir.h"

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

Outcome RunProgram(
    const std::string& program, const std::vector<std::string>& arguments,
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
    QStringList qtArguments;
    for (const std::string& argument : arguments) {
        qtArguments << QString::fromStdString(argument);
    }
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(QString::fromStdString(program), qtArguments);
    Outcome outcome;
    if (!process.waitForFinished(240000)) {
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
        "share/man/man1/rolmena.1",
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

    // The man page's NAME line, as apropos and whatis index it.
    const Outcome manPage =
        RunProgram("lexgrog", {(Prefix() / "share/man/man1/rolmena.1").string()});
    EXPECT_EQ(manPage.exitCode, 0) << manPage;
    EXPECT_NE(manPage.out.find("\"rolmena - "), std::string::npos) << manPage;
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

TEST(DebianPackage, HoldsEveryInstalledFileAndDependsOnTheLibrariesItLinks) {
    const TempDir out;
    const Outcome packed = RunProgram(
        ROLMENA_CPACK, {"--config", std::string(ROLMENA_BUILD_DIR) + "/CPackConfig.cmake", "-G",
                        "DEB", "-B", out.Path().string()});
    ASSERT_EQ(packed.exitCode, 0) << packed;
    std::vector<fs::path> packages;
    for (const auto& entry : fs::directory_iterator(out.Path())) {
        if (entry.path().extension() == ".deb") {
            packages.push_back(entry.path());
        }
    }
    ASSERT_EQ(packages.size(), 1u) << packed;
    const std::string deb = packages.front().string();

    const fs::path unpacked = out.Path() / "unpacked";
    const Outcome extracted = RunProgram("dpkg-deb", {"--extract", deb, unpacked.string()});
    ASSERT_EQ(extracted.exitCode, 0) << extracted;
    EXPECT_EQ(FilesUnder(unpacked / "usr"), ExpectedFiles());

    const Outcome fields =
        RunProgram("dpkg-deb", {"--field", deb, "Package", "Version", "Depends"});
    ASSERT_EQ(fields.exitCode, 0) << fields;
    EXPECT_NE(fields.out.find("Package: rolmena\n"), std::string::npos) << fields;
    EXPECT_NE(fields.out.find("Version: " ROLMENA_VERSION "\n"), std::string::npos) << fields;
    // Found by dpkg-shlibdeps in the binary, and the window-system plugins
    // that no library dependency brings.
    for (const char* dependency :
         {"libqt6widgets6", "libqt6printsupport6", "libstdc++6", "qt6-qpa-plugins"}) {
        EXPECT_NE(fields.out.find(dependency), std::string::npos) << dependency << "\n" << fields;
    }
}

}  // namespace
}  // namespace rolmena
