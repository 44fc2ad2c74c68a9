#pragma once

#include <QObject>

class QSocketNotifier;

namespace rolmena {

// Turns the requests to terminate that the system sends at log-off and
// shutdown (SIGTERM, SIGHUP) into a Qt signal on the event loop, where the
// program can save what is open before it ends. Only one may exist at a time.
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
