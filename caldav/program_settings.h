#pragma once

#include <QSettings>

namespace rolmena::caldav {

// The user's settings of this program, ~/.config/Rolmena/Rolmena.conf on
// Linux: never a password, only where and as whom to publish, and which
// certificates the user accepted.
inline QSettings ProgramSettings() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Rolmena"),
                     QStringLiteral("Rolmena"));
}

}  // namespace rolmena::caldav
