// Draws the program's icon into PNG files for the desktop's icon theme:
//   render_icons <directory> <size>...
// writes <directory>/<size>x<size>/apps/<application id>.png for each size.
#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>

#include "build_info.h"
#include "screens/program_icon.h"

int main(int argc, char* argv[]) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s <directory> <size>...\n", argv[0]);
        return 2;
    }
    // Shapes drawn into an image need no application and no display.
    const QString directory = QString::fromLocal8Bit(argv[1]);
    for (int at = 2; at < argc; ++at) {
        bool isNumber = false;
        const int size = QString::fromLatin1(argv[at]).toInt(&isNumber);
        if (!isNumber || size <= 0) {
            std::fprintf(stderr, "not a size: %s\n", argv[at]);
            return 2;
        }
        const QString folder = QStringLiteral("%1/%2x%2/apps").arg(directory).arg(size);
        const QString file =
            QStringLiteral("%1/%2.png")
                .arg(folder, QString::fromLatin1(rolmena::build_info::kApplicationId));
        if (!QDir().mkpath(folder) || !rolmena::DrawProgramIcon(size).save(file, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(file));
            return 1;
        }
    }
    return 0;
}
