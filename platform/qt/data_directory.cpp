#include "platform/qt/data_directory.h"

#include <QStandardPaths>

namespace rolmena {

std::filesystem::path DefaultDataDirectory() {
#ifdef Q_OS_WIN
    return std::filesystem::path("C:\\windows\\");
#else
    const QString location = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    return std::filesystem::path(location.toStdString());
#endif
}

}  // namespace rolmena
