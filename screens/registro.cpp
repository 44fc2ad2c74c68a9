#include "screens/registro.h"

#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "screens/look.h"

namespace rolmena {

namespace {

using namespace look;

QString Spaces(int count) {
    return QString(count, QLatin1Char(' '));
}

// The runs of spaces lay the text out within the label's fixed width: they
// indent the first line and start the contact paragraph on a line of its own.
QString Description() {
    return Spaces(17) +
           QStringLiteral(
               "Este programa possibilita a confecção de listagens personalizadas  da "
               "programação da televisão, segundo o Guia de Programação, para todos os "
               "membros de sua família.  Além disto, pode ser usado, caso queira,  como uma "
               "simples agenda de compromissos pessoal.  Para  funcionar  bem, é necessário "
               "que o relógio do computador esteja certo (data e horário).") +
           Spaces(33) +
           QStringLiteral("Dúvidas e sugestões: veja o arquivo README que acompanha o programa.");
}

// The data directory as its owner knows it: "~/.local/share/Rolmena/" for
// the usual place in the home folder.
QString DirectoryForPeople(const std::filesystem::path& directory) {
    QString shown = QDir::toNativeSeparators(QString::fromStdString(directory.string()));
    const QString home = QDir::toNativeSeparators(QDir::homePath());
    if (shown.startsWith(home + QDir::separator())) {
        shown = QStringLiteral("~") + shown.mid(home.size());
    }
    if (!shown.endsWith(QDir::separator())) {
        shown += QDir::separator();
    }
    return shown;
}

// The heading, which names where the files really are, and one line for each
// file. A long folder name wraps after one of its separators.
QString FileList(const std::filesystem::path& directory) {
    return QStringLiteral("Arquivos criados pelo programa, em ") + DirectoryForPeople(directory) +
           QStringLiteral("  :\n") +
           QStringLiteral("Rolmena.lst - contém as pessoas já listadas;\n") +
           QStringLiteral("Canais.lst - contém os canais de sua cidade;\n") +
           QStringLiteral("*.pgl - arquivos com listagens pessoais.");
}

}  // namespace

// A tool window: a title bar with no close, minimize or maximize button, and
// no button in the task bar.
Registro::Registro(const std::filesystem::path& dataDirectory)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("Registro"));
    setWindowTitle(QStringLiteral("TV por assinatura - Descrição"));
    SetUpForm(this, 7890, 5220, kScreenBackground);
    PlaceWindow(this, 945, 1035);

    AddLabel(this, QStringLiteral("Label2"), QStringLiteral("Grelmo"), {2280, 240, 3135, 615},
             TitleLook(24));
    const LabelLook textLook = LabelLook().OnBackground(kWhite).InColour(kGreen).Bordered();
    AddLabel(this, QStringLiteral("Label1"), Description(), {1200, 960, 5415, 3015}, textLook);
    QLabel* files = AddLabel(this, QStringLiteral("Label3"), FileList(dataDirectory),
                             {1200, 4080, 4455, 855}, textLook);
    // A folder name long enough to take more lines than the label has grows
    // the label downwards, as far as the screen's edge.
    files->resize(files->width(), std::clamp(files->heightForWidth(files->width()), files->height(),
                                             height() - files->y()));
    files->setToolTip(QString::fromStdString(dataDirectory.string()));

    QPushButton* ok = AddButton(this, QStringLiteral("Command1"), QStringLiteral("OK"),
                                {5880, 4200, 735, 615}, Bgr(kLightGrey));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &Registro::Command1_Click);
}

void Registro::Command1_Click() {
    emit Proceed();
}

void Registro::closeEvent(QCloseEvent* event) {
    // The screen offers no close box. Should the window system close it all
    // the same before OK, no other screen exists, so the program ends.
    event->accept();
    if (isVisible()) {
        emit Leave();
    }
}

}  // namespace rolmena
