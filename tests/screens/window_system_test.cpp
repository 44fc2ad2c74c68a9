// The real program and the window system: what it does when there is none to
// reach, and the close box of its first window on a real X server.

#include <gtest/gtest.h>

#include <QProcess>
#include <QTest>
#include <string>

#include "support/running_program.h"
#include "support/temp_dir.h"

#ifdef ROLMENA_TEST_X11
#include "support/x11_display.h"
#endif

namespace rolmena {
namespace {

using testing::RunningProgram;

const QString kNoWindows = QStringLiteral("O Rolmena não conseguiu abrir suas janelas");

struct Unreachable {
    const char* name;
    const char* display;  // nullptr: no DISPLAY at all
};

// No X server listens on display 32000.
constexpr Unreachable kUnreachable[] = {
    {"no DISPLAY", nullptr},
    {"nobody listening", ":32000"},
};

// Qt aborts when it reaches no window system; the program says so in plain
// words and ends with an exit code instead of a crash.
TEST(WindowSystem, NoneToReachEndsTheProgramWithAPlainMessage) {
    for (const Unreachable& tried : kUnreachable) {
        SCOPED_TRACE(tried.name);
        testing::TempDir home;
        RunningProgram program(home.Path());
        program.SetEnvironment("QT_QPA_PLATFORM", "xcb");
        program.UnsetEnvironment("WAYLAND_DISPLAY");
        if (tried.display == nullptr) {
            program.UnsetEnvironment("DISPLAY");
        } else {
            program.SetEnvironment("DISPLAY", QString::fromLatin1(tried.display));
        }
        ASSERT_TRUE(program.Start());
        ASSERT_TRUE(program.WaitForEnd());
        EXPECT_EQ(program.ExitStatus(), QProcess::NormalExit) << program.Stderr().toStdString();
        EXPECT_EQ(program.ExitCode(), 1);
        EXPECT_TRUE(program.Stderr().contains(kNoWindows)) << program.Stderr().toStdString();
    }
}

#ifdef ROLMENA_TEST_X11

// The description screen has no close button of its own, but a window
// manager offers to close it all the same; the program then ends.
TEST(WindowSystem, TheDescriptionWindowClosesOnARealXServer) {
    if (!testing::VirtualDisplay::Installed()) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    }
    testing::VirtualDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    testing::X11Connection x11(display.Name());
    ASSERT_TRUE(x11.Connected());

    testing::TempDir home;
    RunningProgram program(home.Path());
    program.SetEnvironment("QT_QPA_PLATFORM", "xcb");
    program.SetEnvironment("DISPLAY", QString::fromStdString(display.Name()));
    program.UnsetEnvironment("XAUTHORITY");
    ASSERT_TRUE(program.Start());

    const std::string title = "TV por assinatura - Descrição";
    xcb_window_t window = XCB_NONE;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            window = x11.FindWindow(title);
            return window != XCB_NONE || !program.Running();
        },
        30000));
    ASSERT_NE(window, XCB_NONE) << program.Stderr().toStdString();

    x11.AskToClose(window);
    ASSERT_TRUE(program.WaitForEnd()) << "the close request was not taken";
    EXPECT_EQ(program.ExitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program.ExitCode(), 0);
}

#endif

}  // namespace
}  // namespace rolmena
