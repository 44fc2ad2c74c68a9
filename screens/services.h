#pragma once

#include <filesystem>

#include "platform/alarm_clock.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/notifier.h"
#include "platform/printer.h"

namespace rolmena {

// What the screens ask of the world.
struct Services {
    Dialogs& dialogs;
    const Clock& clock;
    PrintDevices& printers;
    std::filesystem::path dataDirectory;
    // Reminders on the desktop: where they are shown and what times them.
    // Without both, an open listing reminds of nothing.
    Notifier* notifier = nullptr;
    AlarmClock* alarms = nullptr;
};

}  // namespace rolmena
