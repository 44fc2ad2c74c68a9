// The program on a dark desktop: every window and box drawn under GNOME's GTK
// theme for Qt in dark mode, on a real X server, looks exactly as it does
// without any desktop theme.

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLibraryInfo>
#include <QProcess>
#include <QStringList>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_dir.h"

#ifdef ROLMENA_TEST_X11
#include "support/x11_display.h"

namespace rolmena {
namespace {

using testing::TempDir;
using testing::VirtualDisplay;

// What screen_pictures draws: every window, box, menu and tooltip.
const char* const kPictures[] = {
    "registro",     "tooltip",         "inicio",       "menu",     "input_box",  "refusal_box",
    "question_box", "agenda",          "context_menu", "file_box", "editcanais", "help_inicio",
    "help_agenda",  "help_editcanais",
};

bool GtkThemeInstalled() {
    return QDir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platformthemes"))
        .exists(QStringLiteral("libqgtk3.so"));
}

struct DesktopRun {
    const char* name;
    // The desktop theme Qt is asked to follow, and GTK's own setting.
    const char* platformTheme;
    const char* gtkTheme;
};

// Draws every picture in a process of its own on `display`; the colour of a
// window as the desktop hands it to Qt's style, or an empty text on failure.
std::string DrawPictures(const DesktopRun& run, const std::string& display,
                         const std::filesystem::path& folder,
                         const std::filesystem::path& emptyFolder,
                         const std::filesystem::path& home) {
    std::filesystem::create_directories(folder);
    // Both runs keep their files in the same folder, which the description
    // names, and start it afresh.
    const std::filesystem::path data = home / "data" / "Rolmena";
    std::filesystem::remove_all(data);
    std::filesystem::create_directories(data);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(QStringLiteral("DISPLAY"), QString::fromStdString(display));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("XAUTHORITY"));
    // The same home, settings and no desktop bus for both runs: only the
    // theme differs.
    environment.insert(QStringLiteral("HOME"), QString::fromStdString(home.string()));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       QString::fromStdString((home / "config").string()));
    environment.insert(QStringLiteral("XDG_DATA_HOME"),
                       QString::fromStdString((home / "data").string()));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
                       QString::fromStdString("unix:path=" + (home / "no-bus").string()));
    environment.remove(QStringLiteral("QT_STYLE_OVERRIDE"));
    environment.remove(QStringLiteral("GTK_THEME"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORMTHEME"),
                       QString::fromLatin1(run.platformTheme));
    if (*run.gtkTheme != '\0') {
        environment.insert(QStringLiteral("GTK_THEME"), QString::fromLatin1(run.gtkTheme));
    }
    QProcess drawing;
    drawing.setProcessEnvironment(environment);
    drawing.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    drawing.start(QStringLiteral(ROLMENA_SCREEN_PICTURES),
                  {QString::fromStdString(folder.string()), QString::fromStdString(data.string()),
                   QString::fromStdString(emptyFolder.string())});
    const bool ended = drawing.waitForFinished(90000);
    testing::StopProcess(drawing);
    if (!ended || drawing.exitStatus() != QProcess::NormalExit || drawing.exitCode() != 0) {
        ADD_FAILURE() << run.name << ": screen_pictures did not finish";
        return {};
    }
    std::ifstream desktop(folder / "desktop.txt");
    std::string window;
    desktop >> window;
    return window;
}

// Where two pictures of one screen differ: how many pixels, and the smallest
// rectangle that holds them.
std::string Difference(const QImage& designed, const QImage& themed) {
    if (designed.size() != themed.size()) {
        return "the size changed from " + std::to_string(designed.width()) + "x" +
               std::to_string(designed.height()) + " to " + std::to_string(themed.width()) + "x" +
               std::to_string(themed.height());
    }
    const QImage a = designed.convertToFormat(QImage::Format_RGB32);
    const QImage b = themed.convertToFormat(QImage::Format_RGB32);
    int count = 0;
    QRect where;
    QRgb example = 0;
    QRgb was = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                if (count == 0) {
                    example = b.pixel(x, y);
                    was = a.pixel(x, y);
                }
                ++count;
                where |= QRect(x, y, 1, 1);
            }
        }
    }
    if (count == 0) {
        return {};
    }
    return std::to_string(count) + " pixels differ, within " + std::to_string(where.width()) + "x" +
           std::to_string(where.height()) + " at " + std::to_string(where.x()) + "," +
           std::to_string(where.y()) + " (first " + QColor(was).name().toStdString() + " became " +
           QColor(example).name().toStdString() + ")";
}

TEST(DarkDesktop, EveryWindowAndBoxLooksAsDesignedUnderADarkGtkTheme) {
    if (!VirtualDisplay::Installed()) {
        GTEST_SKIP() << "Xvfb is not installed (scripts/install-deps.sh installs it)";
    }
    if (!GtkThemeInstalled()) {
        GTEST_SKIP() << "Qt's GTK theme is not installed (scripts/install-deps.sh --tests "
                        "installs qt6-gtk-platformtheme)";
    }
    VirtualDisplay display;
    ASSERT_FALSE(display.Name().empty()) << "Xvfb did not start";
    TempDir temp;
    const std::filesystem::path emptyFolder = temp.Path() / "Documentos";
    std::filesystem::create_directories(emptyFolder);

    const DesktopRun plain{"no desktop theme", "", ""};
    const DesktopRun dark{"GTK theme, dark", "gtk3", "Adwaita:dark"};
    const std::string plainWindow =
        DrawPictures(plain, display.Name(), temp.Path() / "plain", emptyFolder, temp.Path());
    const std::string darkWindow =
        DrawPictures(dark, display.Name(), temp.Path() / "dark", emptyFolder, temp.Path());
    // The dark run really ran under a dark desktop: it handed Qt's style a
    // dark window colour, where the plain run's is light.
    ASSERT_GE(QColor(QString::fromStdString(plainWindow)).lightness(), 160) << plainWindow;
    ASSERT_LE(QColor(QString::fromStdString(darkWindow)).lightness(), 96) << darkWindow;

    for (const char* picture : kPictures) {
        SCOPED_TRACE(picture);
        const std::string file = std::string(picture) + ".png";
        const QImage designed(QString::fromStdString((temp.Path() / "plain" / file).string()));
        const QImage themed(QString::fromStdString((temp.Path() / "dark" / file).string()));
        ASSERT_FALSE(designed.isNull()) << "no picture without a theme";
        ASSERT_FALSE(themed.isNull()) << "no picture under the dark theme";
        EXPECT_EQ(Difference(designed, themed), "");
    }
}

}  // namespace
}  // namespace rolmena

#endif
