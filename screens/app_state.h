#pragma once

#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "core/listing.h"
#include "platform/alarm_clock.h"
#include "platform/clock.h"
#include "platform/dialogs.h"
#include "platform/notifier.h"
#include "platform/printer.h"

namespace rolmena {

// What the screens share for the whole run.
struct AppState {
    std::string currentUser;  // Windows-1252; names the listing file
    bool returning = false;   // set only while "Voltar" discards the agenda
    // Files that did not read back cleanly and were copied aside in this run;
    // read again before the program wrote them, they are the same files.
    std::set<std::filesystem::path> filesKeptAside;
};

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
