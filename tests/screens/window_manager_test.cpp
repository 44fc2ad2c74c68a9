// The real program under a window manager on a real X server, as a user meets
// it: where its boxes stand, and what the manager offers for each window.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>

#include "support/running_program.h"
#include "support/temp_dir.h"

#ifdef ROLMENA_TEST_X11
#include "support/x11_display.h"

namespace rolmena {
namespace {

using testing::RunningProgram;
using testing::TempDir;
using testing::VirtualDisplay;
using testing::WindowManager;
using testing::X11Connection;

// Keys pressed on the keyboard, through the X server's test extension, into
// whatever window has the focus.
bool PressKeys(const std::string& display, const QStringList& arguments) {
    QProcess xdotool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
    xdotool.setProcessEnvironment(environment);
    xdotool.start(QStringLiteral("xdotool"), arguments);
    return xdotool.waitForFinished(30000) && xdotool.exitStatus() == QProcess::NormalExit &&
           xdotool.exitCode() == 0;
}

class WindowManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!VirtualDisplay::Installed() || !WindowManager::Installed() ||
            QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) {
            GTEST_SKIP() << "Xvfb, openbox or xdotool is not installed "
                            "(scripts/install-deps.sh --tests installs them)";
        }
        ASSERT_FALSE(display_.Name().empty()) << "Xvfb did not start";
        x11_ = std::make_unique<X11Connection>(display_.Name());
        ASSERT_TRUE(x11_->Connected());
        manager_ = std::make_unique<WindowManager>(display_.Name(), temp_.Path() / "wm");
        ASSERT_TRUE(manager_->WaitUntilRunning(*x11_)) << manager_->Output().toStdString();

        program_ = std::make_unique<RunningProgram>(temp_.Path() / "home");
        program_->SetEnvironment("QT_QPA_PLATFORM", "xcb");
        program_->SetEnvironment("DISPLAY", QString::fromStdString(display_.Name()));
        program_->UnsetEnvironment("XAUTHORITY");
        program_->UnsetEnvironment("WAYLAND_DISPLAY");
        ASSERT_TRUE(program_->Start());
    }

    // The window with this title once the manager has framed it and given it
    // the focus, or XCB_NONE.
    xcb_window_t WaitForActiveWindow(const std::string& title) {
        xcb_window_t window = XCB_NONE;
        const bool settled = QTest::qWaitFor(
            [&] {
                window = x11_->FindWindow(title);
                return (window != XCB_NONE && x11_->ActiveWindow() == window &&
                        x11_->FrameArea(window)) ||
                       !program_->Running();
            },
            30000);
        if (!settled || window == XCB_NONE || x11_->ActiveWindow() != window) {
            ADD_FAILURE() << "no active window \"" << title << "\" "
                          << program_->Stderr().toStdString();
            return XCB_NONE;
        }
        return window;
    }

    bool Press(const QStringList& arguments) { return PressKeys(display_.Name(), arguments); }

    // Whether the manager offers to maximize or resize the window.
    bool OffersToStretch(xcb_window_t window) {
        const std::vector<std::string> actions = x11_->AllowedActions(window);
        EXPECT_FALSE(actions.empty()) << "the manager lists no actions";
        return std::any_of(actions.begin(), actions.end(), [](const std::string& action) {
            return action == "_NET_WM_ACTION_MAXIMIZE_HORZ" ||
                   action == "_NET_WM_ACTION_MAXIMIZE_VERT" || action == "_NET_WM_ACTION_RESIZE";
        });
    }

    TempDir temp_;
    VirtualDisplay display_;
    std::unique_ptr<X11Connection> x11_;
    std::unique_ptr<WindowManager> manager_;
    std::unique_ptr<RunningProgram> program_;
};

// The name box and the refusal after it stand in the middle of the start
// screen, frame and all; none of the windows of a fixed size on the way is
// offered a maximize or a resize that would do nothing.
TEST_F(WindowManagerTest, BoxesStandCentredAndFixedWindowsOfferNoMaximize) {
    const xcb_window_t description = WaitForActiveWindow("TV por assinatura - Descrição");
    ASSERT_NE(description, XCB_NONE);
    EXPECT_FALSE(OffersToStretch(description)) << "the description screen";
    ASSERT_TRUE(Press({QStringLiteral("key"), QStringLiteral("Return")}));

    const xcb_window_t start = WaitForActiveWindow("TV por assinatura - Programação");
    ASSERT_NE(start, XCB_NONE);
    EXPECT_FALSE(OffersToStretch(start)) << "the start screen";
    const QPoint middle = x11_->FrameArea(start)->center();
    // "Novo" has the focus.
    ASSERT_TRUE(Press({QStringLiteral("key"), QStringLiteral("space")}));

    const xcb_window_t input = WaitForActiveWindow("Entrada do nome");
    ASSERT_NE(input, XCB_NONE);
    EXPECT_FALSE(OffersToStretch(input)) << "the name box";
    const QPoint inputMiddle = x11_->FrameArea(input)->center();
    EXPECT_LE((inputMiddle - middle).manhattanLength(), 2)
        << "the name box stands " << inputMiddle.x() - middle.x() << ", "
        << inputMiddle.y() - middle.y() << " px off the middle";
    ASSERT_TRUE(Press({QStringLiteral("type"), QStringLiteral("a b")}));
    ASSERT_TRUE(Press({QStringLiteral("key"), QStringLiteral("Return")}));

    // "Não pode conter espaços no nome!", in a box with the program's title.
    const xcb_window_t refusal = WaitForActiveWindow("Rolmena");
    ASSERT_NE(refusal, XCB_NONE);
    EXPECT_FALSE(OffersToStretch(refusal)) << "the refusal";
    const QPoint refusalMiddle = x11_->FrameArea(refusal)->center();
    EXPECT_LE((refusalMiddle - middle).manhattanLength(), 2)
        << "the refusal stands " << refusalMiddle.x() - middle.x() << ", "
        << refusalMiddle.y() - middle.y() << " px off the middle";
    ASSERT_TRUE(Press({QStringLiteral("key"), QStringLiteral("Return")}));

    // The start screen's help window, F1.
    ASSERT_NE(WaitForActiveWindow("TV por assinatura - Programação"), XCB_NONE);
    ASSERT_TRUE(Press({QStringLiteral("key"), QStringLiteral("F1")}));
    const xcb_window_t help = WaitForActiveWindow("Ajuda");
    ASSERT_NE(help, XCB_NONE);
    EXPECT_FALSE(OffersToStretch(help)) << "the help window";
}

}  // namespace
}  // namespace rolmena

#endif
