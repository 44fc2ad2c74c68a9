#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

#include "screens/file_messages.h"

namespace rolmena {

// Writes a screen's file a moment after a change, so that a crash, a lost
// display or a power cut loses at most that moment. Changes made meanwhile
// share the one write, so an add costs the same however long the list is.
// A failed write is reported once; later ones stay quiet until a write
// succeeds again, and the screen's own saves report as always.
class DelayedSave : public QObject {
    Q_OBJECT

  public:
    static constexpr int kDelayMilliseconds = 1000;

    // `save` writes the whole file and gives whether it was written.
    DelayedSave(std::function<bool(OnFailure)> save, QObject* parent);

    // A change was made: the file is written within the delay.
    void Schedule();
    // The file was written (or given up) some other way: nothing is pending.
    void Cancel() { timer_.stop(); }
    bool Pending() const { return timer_.isActive(); }

  private:
    void Run();

    std::function<bool(OnFailure)> save_;
    QTimer timer_;
    bool failing_ = false;
};

}  // namespace rolmena
