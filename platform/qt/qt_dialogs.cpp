#include "platform/qt/qt_dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QDialogButtonBox>
#include <QInputDialog>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <QLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <algorithm>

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

// Puts the box's client area in the middle of its owner's, on the owner's
// screen. Qt's own placing takes the frame the window manager will draw for
// the place of the client area, so a box stood higher and further left than
// the middle by the frame's size.
void CentreOver(QWidget* box, const QWidget* owner) {
    QRect area(QPoint(0, 0), box->size());
    area.moveCenter(owner->geometry().center());
    if (const QScreen* screen = owner->screen()) {
        const QRect available = screen->availableGeometry();
        area.moveLeft(std::max(available.left(),
                               std::min(area.left(), available.right() + 1 - area.width())));
        area.moveTop(std::max(available.top(),
                              std::min(area.top(), available.bottom() + 1 - area.height())));
    }
    // A geometry places the client area; move() would place the frame.
    box->setGeometry(area);
}

// A box that takes its place when it is about to be shown, from the size its
// layout has given it by then.
template <typename Box>
class PlacedBox : public Box {
  public:
    using Box::Box;

    // The box keeps that size: it holds nothing worth stretching, and a
    // window manager then offers no maximize or resize that would do nothing.
    void KeepItsSize() { keepSize_ = true; }

  protected:
    void showEvent(QShowEvent* event) override {
        Box::showEvent(event);
        if (event->spontaneous()) {
            return;
        }
        if (QLayout* layout = Box::layout()) {
            if (keepSize_) {
                layout->setSizeConstraint(QLayout::SetFixedSize);
            }
            layout->activate();
        }
        if (const QWidget* owner = Box::parentWidget()) {
            CentreOver(this, owner->window());
        }
    }

  private:
    bool keepSize_ = false;
};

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
    PlacedBox<QMessageBox> box(ToQt(message.icon), FromUtf8(message.title),
                               WithLineBreaks(message.text), QMessageBox::NoButton, Owner());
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
    PlacedBox<QInputDialog> dialog(Owner());
    dialog.KeepItsSize();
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
    // Qt's own file box on every desktop, in the program's language and look,
    // never the desktop's.
    PlacedBox<QFileDialog> box(Owner(), FromUtf8(title), QString(), FromUtf8(filter));
    box.setOption(QFileDialog::DontUseNativeDialog);
    box.setAcceptMode(QFileDialog::AcceptSave);
    box.setFileMode(QFileDialog::AnyFile);
    box.setLabelText(QFileDialog::Reject, QStringLiteral("Cancelar"));
    const QFileInfo offered(QString::fromStdString(suggested.string()));
    box.setDirectory(offered.absolutePath());
    box.selectFile(offered.fileName());
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(box.selectedFiles().constFirst().toStdString());
}

std::optional<std::filesystem::path> QtDialogs::OpenFileName(std::string_view title,
                                                             const std::filesystem::path& folder,
                                                             std::string_view filter) {
    PlacedBox<QFileDialog> box(Owner(), FromUtf8(title), QString(), FromUtf8(filter));
    box.setOption(QFileDialog::DontUseNativeDialog);
    box.setAcceptMode(QFileDialog::AcceptOpen);
    box.setFileMode(QFileDialog::ExistingFile);
    box.setLabelText(QFileDialog::Accept, QStringLiteral("Abrir"));
    box.setLabelText(QFileDialog::Reject, QStringLiteral("Cancelar"));
    box.setDirectory(QString::fromStdString(folder.string()));
    if (box.exec() != QDialog::Accepted || box.selectedFiles().isEmpty()) {
        return std::nullopt;
    }
    return std::filesystem::path(box.selectedFiles().constFirst().toStdString());
}

std::optional<std::size_t> QtDialogs::ChooseFromList(std::string_view prompt,
                                                     std::string_view title,
                                                     const std::vector<std::string>& items,
                                                     std::size_t current) {
    PlacedBox<QDialog> box(Owner());
    box.setWindowTitle(FromUtf8(title));
    auto* layout = new QVBoxLayout(&box);
    auto* label = new QLabel(WithLineBreaks(prompt), &box);
    label->setWordWrap(true);
    auto* list = new QListWidget(&box);
    list->setAccessibleName(label->text());
    label->setBuddy(list);
    for (const std::string& item : items) {
        list->addItem(FromUtf8(item));
    }
    if (current < items.size()) {
        list->setCurrentRow(int(current));
    }
    auto* buttons = new QDialogButtonBox(&box);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &box, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &box, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemActivated, &box, &QDialog::accept);
    layout->addWidget(label);
    layout->addWidget(list);
    layout->addWidget(buttons);
    list->setFocus();
    if (box.exec() != QDialog::Accepted || list->currentRow() < 0) {
        return std::nullopt;
    }
    return std::size_t(list->currentRow());
}

}  // namespace rolmena
