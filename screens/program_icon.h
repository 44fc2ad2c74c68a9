#pragma once

#include <QIcon>

namespace rolmena {

// The program's icon: a small television set, drawn at 16 and 32 pixels.
QIcon ProgramIcon();

}  // namespace rolmena
