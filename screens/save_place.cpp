/*
 * Builds the path a save box first offers: fileName inside the Documents folder when Qt names one
 * that exists as a directory, otherwise inside the home folder, encoded with QFile::encodeName.
 */
#include "screens/save_place.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace rolmena {

std::filesystem::path SuggestedSaveFile(const QString& fileName) {
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString folder =
        !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
    return std::filesystem::path(
        QFile::encodeName(folder + QLatin1Char('/') + fileName).toStdString());
}

}  // namespace rolmena
