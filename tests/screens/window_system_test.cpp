// The real program and the window system: what it does when there is none to
// reach, and the close box of its first window on a real X server.

#include <gtest/gtest.h>

#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "support/running_program.h"
#include "support/temp_dir.h"

#ifdef ROLMENA_TEST_X11
#include <xcb/xcb.h>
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

// An X server of the test's own, on a display number it picks itself.
class VirtualDisplay {
  public:
    VirtualDisplay() {
        server_.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"),
                                               QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                                               QStringLiteral("-screen"), QStringLiteral("0"),
                                               QStringLiteral("1024x768x24")});
        if (!server_.waitForStarted(10000)) {
            return;
        }
        // The number comes once the server accepts connections.
        while (!server_.canReadLine() && server_.waitForReadyRead(30000)) {
        }
        const QByteArray line = server_.readLine().trimmed();
        if (!line.isEmpty()) {
            name_ = ":" + line.toStdString();
        }
    }
    ~VirtualDisplay() {
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            if (!server_.waitForFinished(10000)) {
                server_.kill();
                server_.waitForFinished(10000);
            }
        }
    }

    // Empty when the server did not start.
    const std::string& Name() const { return name_; }

  private:
    QProcess server_;
    std::string name_;
};

// A connection to the display, to find a window and ask it to close as a
// window manager does.
class X11Connection {
  public:
    explicit X11Connection(const std::string& display)
        : connection_(xcb_connect(display.c_str(), nullptr)) {}
    ~X11Connection() { xcb_disconnect(connection_); }

    bool Connected() const { return xcb_connection_has_error(connection_) == 0; }

    // A mapped top-level window with this title (UTF-8), or XCB_NONE.
    xcb_window_t FindWindow(const std::string& title) {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
        std::unique_ptr<xcb_query_tree_reply_t, decltype(&std::free)> tree(
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, root), nullptr),
            &std::free);
        if (!tree) {
            return XCB_NONE;
        }
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        for (int i = 0; i < xcb_query_tree_children_length(tree.get()); ++i) {
            if (Title(children[i]) == title && Viewable(children[i])) {
                return children[i];
            }
        }
        return XCB_NONE;
    }

    // WM_DELETE_WINDOW, the message a window manager sends for a click on the
    // close box or Alt+F4.
    void AskToClose(xcb_window_t window) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = Atom("WM_PROTOCOLS");
        event.data.data32[0] = Atom("WM_DELETE_WINDOW");
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(connection_, 0, window, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(connection_);
    }

  private:
    xcb_atom_t Atom(const char* name) {
        std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(
                connection_,
                xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name),
                nullptr),
            &std::free);
        return reply ? reply->atom : XCB_NONE;
    }

    std::string Title(xcb_window_t window) {
        std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(connection_,
                                   xcb_get_property(connection_, 0, window, Atom("_NET_WM_NAME"),
                                                    Atom("UTF8_STRING"), 0, 1024),
                                   nullptr),
            &std::free);
        if (!reply) {
            return {};
        }
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    }

    bool Viewable(xcb_window_t window) {
        std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
            xcb_get_window_attributes_reply(
                connection_, xcb_get_window_attributes(connection_, window), nullptr),
            &std::free);
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    xcb_connection_t* connection_;
};

// The description screen has no close button of its own, but a window
// manager offers to close it all the same; the program then ends.
TEST(WindowSystem, TheDescriptionWindowClosesOnARealXServer) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    }
    VirtualDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    X11Connection x11(display.Name());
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
