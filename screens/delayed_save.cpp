#include "screens/delayed_save.h"

namespace rolmena {

DelayedSave::DelayedSave(std::function<bool(OnFailure)> save, QObject* parent)
    : QObject(parent), save_(std::move(save)) {
    timer_.setSingleShot(true);
    timer_.setInterval(kDelayMilliseconds);
    connect(&timer_, &QTimer::timeout, this, &DelayedSave::Run);
}

void DelayedSave::Schedule() {
    // Not restarted by later changes: a steady stream of them still reaches
    // the disk within the delay of the first.
    if (!timer_.isActive()) {
        timer_.start();
    }
}

void DelayedSave::Run() {
    failing_ = !save_(failing_ ? OnFailure::StayQuiet : OnFailure::Report);
}

}  // namespace rolmena
