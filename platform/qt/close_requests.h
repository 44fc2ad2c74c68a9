#pragma once

#include <QObject>
#include <QPointer>
#include <QWindow>
#include <memory>
#include <vector>

namespace rolmena {

// Makes the window system's request to close a window count when it comes
// while a message or input box is open. Qt drops such a request, the window
// being blocked by the box; a click on a screen's close box a moment before
// the box's OK was handled would be lost, and the screen would stay open. The
// request is kept instead, and carried out once the box has gone and the code
// that opened it has run to its end.
//
// On X11 the requests are taken from the window system's messages; elsewhere
// Qt's own handling stays as it is. Only one may exist at a time.
class CloseRequests : public QObject {
    Q_OBJECT

  public:
    explicit CloseRequests(QObject* parent = nullptr);
    ~CloseRequests() override;

    // The window system asks to close `window`. Returns false when the window
    // can take the request now, the way Qt delivers it; true when it was kept
    // for later.
    bool Request(QWindow* window);

    // Whether a box open at the moment keeps the user away from `window`.
    static bool IsBlocked(const QWindow* window);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    struct Pending {
        QPointer<QWindow> window;
        // The level of the event loop the box ran; the request waits until
        // that loop has ended.
        int loopLevel = 0;
    };

    void Deliver();

    std::vector<Pending> pending_;
    class NativeFilter;
    std::unique_ptr<NativeFilter> native_;
};

}  // namespace rolmena
