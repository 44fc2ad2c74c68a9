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

QWidget* ActiveWindow() {
    return QApplication::activeWindow();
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

Answer QtDialogs::MessageBox(const Message& message) {
    QMessageBox box(ToQt(message.icon), FromUtf8(message.title), WithLineBreaks(message.text),
                    QMessageBox::NoButton, ActiveWindow());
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
    QInputDialog dialog(ActiveWindow());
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
    const QString chosen =
        QFileDialog::getSaveFileName(ActiveWindow(), FromUtf8(title),
                                     QString::fromStdString(suggested.string()), FromUtf8(filter));
    if (chosen.isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(chosen.toStdString());
}

}  // namespace rolmena
