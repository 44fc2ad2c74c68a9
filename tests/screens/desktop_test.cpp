// The program among the desktop's other programs: its colours whatever the
// theme, and Qt's own texts in Portuguese.

#include <QAction>
#include <QImage>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>

#include "screens/help_window.h"
#include "screens/look.h"
#include "screens/qt_translations.h"
#include "screens/screen_fixture.h"

namespace rolmena::testing {
namespace {

class DesktopTest : public ScreenTest {};

// What a dark desktop theme hands every program: light text on dark grounds.
QPalette DarkThemePalette() {
    QPalette dark(QColor(0x35, 0x35, 0x35), QColor(0x20, 0x20, 0x20));
    dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::ButtonText, QColor(0xFA, 0xFA, 0xFA));
    dark.setColor(QPalette::Text, QColor(0xF0, 0xF0, 0xF0));
    dark.setColor(QPalette::Base, QColor(0x10, 0x10, 0x10));
    dark.setColor(QPalette::Button, QColor(0x30, 0x30, 0x30));
    return dark;
}

// The description and the start screen as drawn, one picture each.
std::vector<QImage> DrawStartScreens(Inicio& inicio, Registro& registro) {
    return {registro.grab().toImage(), inicio.grab().toImage()};
}

TEST_F(DesktopTest, TheScreensLookTheSameUnderADarkTheme) {
    WriteDataFile("Rolmena.lst", {"Ana", "Bia"});
    Inicio& light = OpenStartScreen();
    const std::vector<QImage> designed = DrawStartScreens(light, *registro());
    StopProgram();

    const QPalette before = QApplication::palette();
    QApplication::setPalette(DarkThemePalette());
    Inicio& dark = OpenStartScreen();
    const std::vector<QImage> themed = DrawStartScreens(dark, *registro());
    // The OK of the description keeps black text on its light grey.
    const QPalette ok = Button(registro(), "Command1")->palette();
    QApplication::setPalette(before);

    ASSERT_EQ(themed.size(), designed.size());
    for (std::size_t screen = 0; screen < designed.size(); ++screen) {
        EXPECT_TRUE(themed[screen] == designed[screen]) << "screen " << screen << " changed";
    }
    EXPECT_EQ(ok.color(QPalette::ButtonText), QColor(Qt::black));
    EXPECT_EQ(ok.color(QPalette::Button), QColor(0xE0, 0xE0, 0xE0));
}

// The description screen and the help windows paint their own backgrounds,
// which the program's palette leaves as designed: light orange and white.
TEST_F(DesktopTest, WindowsKeepTheBackgroundsTheyPaint) {
    StartProgram();
    const QImage description = registro()->grab().toImage();
    EXPECT_EQ(description.pixelColor(2, 2), look::Bgr(look::kScreenBackground));
    flow().ShowStartHelp();
    HelpWindow* help = flow().HelpScreen(HelpPage::Start);
    ASSERT_NE(help, nullptr);
    const QImage helpPicture = help->grab().toImage();
    EXPECT_EQ(helpPicture.pixelColor(2, helpPicture.height() - 3), look::Bgr(look::kWhite));
}

// Qt draws some texts itself: the context menus of the text boxes and the
// selectors, the file box. They come out in Portuguese.
TEST_F(DesktopTest, QtsOwnTextsComeOutInPortuguese) {
    const QtTranslations translations;
    ASSERT_TRUE(translations.Loaded()) << "Qt's Brazilian Portuguese translations are missing";

    QLineEdit text;
    const std::unique_ptr<QMenu> textMenu(text.createStandardContextMenu());
    QStringList textItems;
    for (const QAction* action : textMenu->actions()) {
        textItems << action->text().section(QLatin1Char('\t'), 0, 0);  // less the shortcut
    }
    EXPECT_TRUE(textItems.contains(QStringLiteral("&Desfazer")))
        << textItems.join(" | ").toStdString();
    EXPECT_TRUE(textItems.contains(QStringLiteral("C&olar")))
        << textItems.join(" | ").toStdString();

    const struct {
        const char* context;
        const char* english;
    } phrases[] = {
        {"QScrollBar", "Scroll here"},
        {"QFileDialog", "Save As"},
        {"QFileDialog", "File &name:"},
        {"QPlatformTheme", "Cancel"},
    };
    for (const auto& phrase : phrases) {
        const QString shown = QCoreApplication::translate(phrase.context, phrase.english);
        EXPECT_NE(shown, QString::fromLatin1(phrase.english))
            << phrase.context << ": " << phrase.english;
        EXPECT_FALSE(shown.isEmpty()) << phrase.english;
    }
}

}  // namespace
}  // namespace rolmena::testing
