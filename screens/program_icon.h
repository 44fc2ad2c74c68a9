#pragma once

#include <QIcon>
#include <QImage>

namespace rolmena {

// The program's icon, a small television set: the one the desktop's icon theme
// has under the program's name, else the set drawn here.
QIcon ProgramIcon();

// The television set drawn `size` pixels square, on a transparent ground.
QImage DrawProgramIcon(int size);

}  // namespace rolmena
