#pragma once

// A real X server of a test's own (Xvfb), a window manager on it (openbox),
// and a connection that looks at the windows on it as a window manager and a
// task bar do. Needs libxcb.

#include <xcb/xcb.h>

#include "support/virtual_display.h"

#include <QProcess>
#include <QRect>
#include <QStandardPaths>
#include <QStringList>
#include <QTest>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace rolmena::testing {

// A connection to the display, to find windows and read what the window
// manager says of them.
class X11Connection {
  public:
    explicit X11Connection(const std::string& display)
        : connection_(xcb_connect(display.c_str(), nullptr)) {}
    ~X11Connection() { xcb_disconnect(connection_); }
    X11Connection(const X11Connection&) = delete;
    X11Connection& operator=(const X11Connection&) = delete;

    bool Connected() const { return xcb_connection_has_error(connection_) == 0; }

    xcb_window_t Root() const {
        return xcb_setup_roots_iterator(xcb_get_setup(connection_)).data->root;
    }

    // A mapped window with this title (UTF-8), at the top level or inside the
    // frame a window manager put around it; XCB_NONE when there is none.
    xcb_window_t FindWindow(const std::string& title) { return FindIn(Root(), title, 0); }

    // Whether a window manager runs: one that follows the desktop standards
    // says so on the root window.
    bool WindowManagerRuns() { return !Cardinals(Root(), "_NET_SUPPORTING_WM_CHECK").empty(); }

    // The window the window manager gave the focus to, or XCB_NONE.
    xcb_window_t ActiveWindow() {
        const std::vector<uint32_t> active = Cardinals(Root(), "_NET_ACTIVE_WINDOW");
        return active.empty() ? XCB_NONE : active.front();
    }

    // The window's client area on the screen.
    std::optional<QRect> ClientArea(xcb_window_t window) {
        Reply<xcb_get_geometry_reply_t> geometry(
            xcb_get_geometry_reply(connection_, xcb_get_geometry(connection_, window), nullptr));
        Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(
            connection_, xcb_translate_coordinates(connection_, window, Root(), 0, 0), nullptr));
        if (!geometry || !origin) {
            return std::nullopt;
        }
        return QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    }

    // The window with the frame its window manager drew around it, once the
    // manager has said how wide that frame is.
    std::optional<QRect> FrameArea(xcb_window_t window) {
        const std::vector<uint32_t> extents = Cardinals(window, "_NET_FRAME_EXTENTS");
        const std::optional<QRect> client = ClientArea(window);
        if (extents.size() != 4 || !client) {
            return std::nullopt;
        }
        return client->adjusted(-int(extents[0]), -int(extents[2]), int(extents[1]),
                                int(extents[3]));
    }

    // What the window manager lets the user do with the window
    // (_NET_WM_ACTION_MAXIMIZE_HORZ, ...), by name.
    std::vector<std::string> AllowedActions(xcb_window_t window) {
        std::vector<std::string> names;
        for (const uint32_t atom : Cardinals(window, "_NET_WM_ALLOWED_ACTIONS", XCB_ATOM_ATOM)) {
            names.push_back(AtomName(atom));
        }
        return names;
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
    struct FreeReply {
        void operator()(void* reply) const { std::free(reply); }
    };
    template <typename T>
    using Reply = std::unique_ptr<T, FreeReply>;

    xcb_window_t FindIn(xcb_window_t parent, const std::string& title, int depth) {
        Reply<xcb_query_tree_reply_t> tree(
            xcb_query_tree_reply(connection_, xcb_query_tree(connection_, parent), nullptr));
        if (!tree) {
            return XCB_NONE;
        }
        const xcb_window_t* children = xcb_query_tree_children(tree.get());
        const int count = xcb_query_tree_children_length(tree.get());
        for (int i = 0; i < count; ++i) {
            if (Title(children[i]) == title && Viewable(children[i])) {
                return children[i];
            }
        }
        // A window manager's frame holds the window one or two levels down.
        if (depth < 2) {
            for (int i = 0; i < count; ++i) {
                if (const xcb_window_t found = FindIn(children[i], title, depth + 1)) {
                    return found;
                }
            }
        }
        return XCB_NONE;
    }

    xcb_atom_t Atom(const char* name) {
        Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
            connection_,
            xcb_intern_atom(connection_, 0, static_cast<uint16_t>(std::strlen(name)), name),
            nullptr));
        return reply ? reply->atom : XCB_NONE;
    }

    std::string AtomName(xcb_atom_t atom) {
        Reply<xcb_get_atom_name_reply_t> reply(
            xcb_get_atom_name_reply(connection_, xcb_get_atom_name(connection_, atom), nullptr));
        if (!reply) {
            return {};
        }
        return std::string(xcb_get_atom_name_name(reply.get()),
                           static_cast<std::size_t>(xcb_get_atom_name_name_length(reply.get())));
    }

    std::vector<uint32_t> Cardinals(xcb_window_t window, const char* property,
                                    xcb_atom_t type = XCB_ATOM_ANY) {
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            connection_, xcb_get_property(connection_, 0, window, Atom(property), type, 0, 1024),
            nullptr));
        if (!reply || reply->format != 32) {
            return {};
        }
        const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
        return std::vector<uint32_t>(values,
                                     values + xcb_get_property_value_length(reply.get()) / 4);
    }

    std::string Title(xcb_window_t window) {
        Reply<xcb_get_property_reply_t> reply(
            xcb_get_property_reply(connection_,
                                   xcb_get_property(connection_, 0, window, Atom("_NET_WM_NAME"),
                                                    Atom("UTF8_STRING"), 0, 1024),
                                   nullptr));
        if (!reply) {
            return {};
        }
        return std::string(static_cast<const char*>(xcb_get_property_value(reply.get())),
                           static_cast<std::size_t>(xcb_get_property_value_length(reply.get())));
    }

    bool Viewable(xcb_window_t window) {
        Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(
            connection_, xcb_get_window_attributes(connection_, window), nullptr));
        return attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
    }

    xcb_connection_t* connection_;
};

// Openbox on a display, with its settings in `home` (the system's defaults:
// the user's own stay untouched). It draws frames, places and focuses windows
// and says what each window allows.
class WindowManager {
  public:
    static bool Installed() {
        return !QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty();
    }

    WindowManager(const std::string& display, const std::filesystem::path& home) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
        environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.string()));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           QString::fromStdString((home / "config").string()));
        environment.insert(QStringLiteral("XDG_CACHE_HOME"),
                           QString::fromStdString((home / "cache").string()));
        process_.setProcessEnvironment(environment);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        process_.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
        process_.waitForStarted(10000);
    }
    ~WindowManager() { StopProcess(process_); }
    WindowManager(const WindowManager&) = delete;
    WindowManager& operator=(const WindowManager&) = delete;

    // Waits until it manages the display.
    bool WaitUntilRunning(X11Connection& x11) {
        return QTest::qWaitFor(
                   [&] {
                       return x11.WindowManagerRuns() || process_.state() == QProcess::NotRunning;
                   },
                   30000) &&
               process_.state() == QProcess::Running;
    }
    QString Output() { return QString::fromLocal8Bit(process_.readAll()); }

  private:
    QProcess process_;
};

}  // namespace rolmena::testing
