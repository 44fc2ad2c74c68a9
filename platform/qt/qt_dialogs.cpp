#include "platform/qt/qt_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace rolmena {

namespace {

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The program's texts break lines with CR (sometimes CR LF); Qt breaks them
// with LF.
QString WithLineBreaks(std::string_view text) {
    QString result = FromUtf8(text);
    result.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    result.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return result;
}

// The one program window on show, when no window is active: a box raised
// while the screen that raises it has not yet been activated.
QWidget* OnlyWindowShown() {
    QWidget* shown = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->isVisible() && window->windowType() == Qt::Window) {
            if (shown != nullptr) {
                return nullptr;
            }
            shown = window;
        }
    }
    return shown;
}

QMessageBox::Icon ToQt(Icon icon) {
    switch (icon) {
        case Icon::Exclamation:
            return QMessageBox::Warning;
        case Icon::Question:
            return QMessageBox::Question;
        case Icon::None:
            break;
    }
    return QMessageBox::NoIcon;
}

}  // namespace

QWidget* QtDialogs::Owner() {
    QWidget* owner = QApplication::activeWindow();
    if (owner == nullptr && lastOwner_ != nullptr && lastOwner_->isVisible()) {
        owner = lastOwner_;
    }
    if (owner == nullptr) {
        owner = OnlyWindowShown();
    }
    lastOwner_ = owner;
    return owner;
}

Answer QtDialogs::MessageBox(const Message& message) {
    QMessageBox box(ToQt(message.icon), FromUtf8(message.title), WithLineBreaks(message.text),
                    QMessageBox::NoButton, Owner());
    switch (message.buttons) {
        case Buttons::Ok: {
            QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
            box.setDefaultButton(ok);
            box.setEscapeButton(ok);
            box.exec();
            return Answer::Ok;
        }
        case Buttons::OkCancel: {
            QPushButton* ok = box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole);
            QPushButton* cancel =
                box.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
            box.setDefaultButton(cancel);
            // The close box presses the escape button: Cancel.
            box.setEscapeButton(cancel);
            box.exec();
            return box.clickedButton() == ok ? Answer::Ok : Answer::Cancel;
        }
        case Buttons::YesNo: {
            QPushButton* yes = box.addButton(QStringLiteral("Sim"), QMessageBox::YesRole);
            QPushButton* no = box.addButton(QStringLiteral("Não"), QMessageBox::NoRole);
            box.setDefaultButton(yes);
            box.setEscapeButton(no);
            box.exec();
            return box.clickedButton() == yes ? Answer::Yes : Answer::No;
        }
    }
    return Answer::Cancel;
}

std::string QtDialogs::InputBox(std::string_view prompt, std::string_view title) {
    QInputDialog dialog(Owner());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setWindowTitle(FromUtf8(title));
    dialog.setLabelText(WithLineBreaks(prompt));
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Cancelar"));
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    return dialog.textValue().toStdString();
}

std::optional<std::filesystem::path> QtDialogs::SaveFileName(std::string_view title,
                                                             const std::filesystem::path& suggested,
                                                             std::string_view filter) {
    const QString chosen = QFileDialog::getSaveFileName(
        Owner(), FromUtf8(title), QString::fromStdString(suggested.string()), FromUtf8(filter));
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(chosen.toStdString());
}

}  // namespace rolmena
