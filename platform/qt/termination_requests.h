#pragma once

#include <QObject>

class QSocketNotifier;

namespace rolmena {

// Turns the requests to terminate into a Qt signal on the event loop, where the
// program can save what is open before it ends: SIGTERM and SIGHUP, which the
// system sends at log-off and shutdown, and SIGINT and SIGQUIT, which Ctrl-C
// and Ctrl-\ send from a terminal. Only one may exist at a time.
class TerminationRequests : public QObject {
    Q_OBJECT

  public:
    explicit TerminationRequests(QObject* parent = nullptr);
    ~TerminationRequests() override;

  signals:
    void Requested();

  private:
    void OnReadable();

    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace rolmena
