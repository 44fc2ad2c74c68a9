#include "platform/qt/close_requests.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QEvent>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <algorithm>

#if defined(ROLMENA_HAVE_XCB) && QT_CONFIG(xcb)
#define ROLMENA_X11_CLOSE_REQUESTS
#include <xcb/xcb.h>
#endif

namespace rolmena {

namespace {

bool IsAncestorOrSelf(const QWindow* ancestor, const QWindow* window) {
    for (const QWindow* w = window; w != nullptr; w = w->transientParent()) {
        if (w == ancestor) {
            return true;
        }
    }
    return false;
}

void Close(QWindow* window) {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->windowHandle() == window) {
            widget->close();
            return;
        }
    }
    window->close();
}

}  // namespace

#ifdef ROLMENA_X11_CLOSE_REQUESTS

// WM_DELETE_WINDOW, the message a window manager sends when the user clicks a
// window's close box or presses Alt+F4.
class CloseRequests::NativeFilter : public QAbstractNativeEventFilter {
  public:
    NativeFilter(CloseRequests& requests, xcb_connection_t* connection) : requests_(requests) {
        protocols_ = Atom(connection, "WM_PROTOCOLS");
        deleteWindow_ = Atom(connection, "WM_DELETE_WINDOW");
    }

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) override {
        if (eventType != "xcb_generic_event_t" || protocols_ == XCB_NONE) {
            return false;
        }
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE) {
            return false;
        }
        const auto* client = static_cast<const xcb_client_message_event_t*>(message);
        if (client->format != 32 || client->type != protocols_ ||
            client->data.data32[0] != deleteWindow_) {
            return false;
        }
        QWindow* window = FindWindow(client->window);
        return window != nullptr && requests_.Request(window);
    }

  private:
    static xcb_atom_t Atom(xcb_connection_t* connection, const char* name) {
        const xcb_intern_atom_cookie_t cookie =
            xcb_intern_atom(connection, 1, static_cast<uint16_t>(qstrlen(name)), name);
        xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(connection, cookie, nullptr);
        if (reply == nullptr) {
            return XCB_NONE;
        }
        const xcb_atom_t atom = reply->atom;
        free(reply);
        return atom;
    }

    static QWindow* FindWindow(xcb_window_t id) {
        for (QWindow* window : QGuiApplication::allWindows()) {
            // winId() would make a native window for one that has none.
            if (window->handle() != nullptr && window->winId() == id) {
                return window;
            }
        }
        return nullptr;
    }

    CloseRequests& requests_;
    xcb_atom_t protocols_ = XCB_NONE;
    xcb_atom_t deleteWindow_ = XCB_NONE;
};

#else

class CloseRequests::NativeFilter {};

#endif

CloseRequests::CloseRequests(QObject* parent) : QObject(parent) {
#ifdef ROLMENA_X11_CLOSE_REQUESTS
    // Other platforms may answer for X11 too (offscreen does) without a
    // connection to a server.
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() == QLatin1String("xcb") && x11 != nullptr &&
        x11->connection() != nullptr) {
        native_ = std::make_unique<NativeFilter>(*this, x11->connection());
        QCoreApplication::instance()->installNativeEventFilter(native_.get());
    }
#endif
}

CloseRequests::~CloseRequests() {
#ifdef ROLMENA_X11_CLOSE_REQUESTS
    if (native_) {
        QCoreApplication::instance()->removeNativeEventFilter(native_.get());
    }
#endif
}

bool CloseRequests::IsBlocked(const QWindow* window) {
    const QWindow* modal = QGuiApplication::modalWindow();
    if (modal == nullptr || IsAncestorOrSelf(modal, window)) {
        // No box, or the box itself, or a window opened over it.
        return false;
    }
    if (modal->modality() == Qt::WindowModal) {
        // Such a box keeps the user away from the windows under it only.
        return IsAncestorOrSelf(window, modal);
    }
    return true;
}

bool CloseRequests::Request(QWindow* window) {
    if (!IsBlocked(window)) {
        return false;
    }
    const auto known = std::find_if(pending_.begin(), pending_.end(),
                                    [window](const Pending& p) { return p.window == window; });
    if (known == pending_.end()) {
        pending_.push_back(Pending{window, QThread::currentThread()->loopLevel()});
        window->installEventFilter(this);
    }
    return true;
}

bool CloseRequests::eventFilter(QObject*, QEvent* event) {
    if (event->type() == QEvent::WindowUnblocked) {
        // The box is hiding, but its event loop has yet to return to the code
        // that opened it.
        QTimer::singleShot(0, this, &CloseRequests::Deliver);
    }
    return false;
}

void CloseRequests::Deliver() {
    const int loopLevel = QThread::currentThread()->loopLevel();
    bool unwinding = false;
    std::vector<QPointer<QWindow>> ready;
    for (auto it = pending_.begin(); it != pending_.end();) {
        if (!it->window) {
            it = pending_.erase(it);
        } else if (IsBlocked(it->window)) {
            // Another box came up: its end brings the next attempt.
            ++it;
        } else if (loopLevel >= it->loopLevel) {
            unwinding = true;
            ++it;
        } else {
            it->window->removeEventFilter(this);
            ready.push_back(it->window);
            it = pending_.erase(it);
        }
    }
    if (unwinding) {
        QTimer::singleShot(0, this, &CloseRequests::Deliver);
    }
    for (const QPointer<QWindow>& window : ready) {
        // A window that went away meanwhile has nothing left to close.
        if (window && window->isVisible()) {
            Close(window);
        }
    }
}

}  // namespace rolmena
