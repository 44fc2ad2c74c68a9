// Qt's own hello world, a push button with text in a window of the start
// screen's size, in a program that links Qt Widgets and nothing else: the
// baseline of the program's peak memory on X11. It stays until terminated,
// so that its peak is read from outside as the program's is.
#include <QApplication>
#include <QPushButton>
#include <csignal>
#include <cstdlib>

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QPushButton button(QStringLiteral("Hello world!"));
    button.resize(526, 348);
    button.show();
    std::signal(SIGTERM, [](int) { std::_Exit(0); });
    return QApplication::exec();
}
