#pragma once

#include <filesystem>

namespace rolmena {

// The one directory that holds every data file: "C:\windows\" on Windows, the
// per-user application data location elsewhere (~/.local/share/Rolmena on
// Linux, or $XDG_DATA_HOME/Rolmena). The application's name must be set
// before the first call.
std::filesystem::path DefaultDataDirectory();

}  // namespace rolmena
