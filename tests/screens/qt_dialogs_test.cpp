// The message and input boxes as the user sees them, answered by a user who
// presses their buttons.

#include <gtest/gtest.h>

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>

#include "platform/qt/qt_dialogs.h"

namespace rolmena {
namespace {

struct SeenBox {
    QString title;
    QString text;
    QStringList buttons;
    QString defaultButton;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

class QtDialogsTest : public ::testing::Test {
  protected:
    // Shows the message and lets `act` answer it; gives what was seen.
    std::pair<Answer, SeenBox> Show(const Message& message,
                                    const std::function<void(QMessageBox*)>& act) {
        auto seen = std::make_shared<SeenBox>();
        QTimer::singleShot(0, [seen, act] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            seen->title = box->windowTitle();
            seen->text = box->text();
            seen->icon = box->icon();
            for (QAbstractButton* button : box->findChild<QDialogButtonBox*>()->buttons()) {
                seen->buttons.append(button->text());
            }
            if (box->defaultButton() != nullptr) {
                seen->defaultButton = box->defaultButton()->text();
            }
            act(box);
        });
        const Answer answer = dialogs_.MessageBox(message);
        return {answer, *seen};
    }

    static void Press(QMessageBox* box, const QString& caption) {
        for (QAbstractButton* button : box->buttons()) {
            if (button->text() == caption) {
                QTest::mouseClick(button, Qt::LeftButton);
                return;
            }
        }
        ADD_FAILURE() << "no button " << caption.toStdString();
        box->reject();
    }

    QtDialogs dialogs_;
};

TEST_F(QtDialogsTest, ButtonsReadInPortugueseAndGiveTheirAnswers) {
    struct Case {
        Buttons buttons;
        const char* press;
        Answer answer;
        QStringList captions;
        const char* defaultButton;
    };
    const Case cases[] = {
        {Buttons::Ok, "OK", Answer::Ok, {"OK"}, "OK"},
        {Buttons::OkCancel, "OK", Answer::Ok, {"OK", "Cancelar"}, "Cancelar"},
        {Buttons::OkCancel, "Cancelar", Answer::Cancel, {"OK", "Cancelar"}, "Cancelar"},
        {Buttons::YesNo, "Sim", Answer::Yes, {"Sim", "Não"}, "Sim"},
        {Buttons::YesNo, "Não", Answer::No, {"Sim", "Não"}, "Sim"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.press);
        const auto [answer, seen] = Show({"Texto", c.buttons}, [&c](QMessageBox* box) {
            Press(box, QString::fromUtf8(c.press));
        });
        EXPECT_EQ(answer, c.answer);
        QStringList captions = seen.buttons;
        captions.sort();
        QStringList expected = c.captions;
        expected.sort();
        EXPECT_EQ(captions, expected);
        EXPECT_EQ(seen.defaultButton, QString::fromUtf8(c.defaultButton));
    }
}

TEST_F(QtDialogsTest, TheBoxShowsItsTitleIconAndLinesAndClosingItIsCancel) {
    const auto [answer, seen] =
        Show({"Primeira linha\rSegunda", Buttons::OkCancel, Icon::Question},
             [](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_EQ(answer, Answer::Cancel);
    EXPECT_EQ(seen.title, "Rolmena");
    EXPECT_EQ(seen.text, "Primeira linha\nSegunda");
    EXPECT_EQ(seen.icon, QMessageBox::Question);

    const auto [closed, warning] =
        Show({"Aviso", Buttons::OkCancel, Icon::Exclamation, "Erro de entrada"},
             [](QMessageBox* box) { box->close(); });
    EXPECT_EQ(closed, Answer::Cancel);
    EXPECT_EQ(warning.title, "Erro de entrada");
    EXPECT_EQ(warning.icon, QMessageBox::Warning);
}

TEST_F(QtDialogsTest, TheInputBoxGivesTheTextAsTypedOrNothingOnCancel) {
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "Cancelar" : "OK");
        auto seenPrompt = std::make_shared<QString>();
        QTimer::singleShot(0, [cancel, seenPrompt] {
            auto* dialog = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            *seenPrompt = dialog->labelText();
            auto* field = dialog->findChild<QLineEdit*>();
            ASSERT_NE(field, nullptr);
            EXPECT_TRUE(field->text().isEmpty());
            QTest::keyClicks(field, " Ana ");
            QStringList captions;
            for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
                captions.append(button->text());
            }
            captions.sort();
            EXPECT_EQ(captions, QStringList({"Cancelar", "OK"}));
            if (cancel) {
                dialog->reject();
            } else {
                dialog->accept();
            }
        });
        const std::string answer = dialogs_.InputBox("Entre com seu nome;\r\n(máximo)", "Entrada");
        EXPECT_EQ(answer, cancel ? "" : " Ana ");
        EXPECT_EQ(*seenPrompt, QString::fromUtf8("Entre com seu nome;\n(máximo)"));
    }
}

// Qt's own file box, whatever the desktop offers: it opens on the suggested
// folder and name, and gives the file the user settles on, or nothing.
TEST_F(QtDialogsTest, TheFileBoxOffersTheSuggestionAndGivesTheChosenFile) {
    const QTemporaryDir folder;
    const QString offered = folder.filePath(QStringLiteral("Ana.pdf"));
    for (const bool cancel : {false, true}) {
        SCOPED_TRACE(cancel ? "Cancelar" : "Salvar");
        auto seen = std::make_shared<QStringList>();
        QTimer::singleShot(0, [cancel, seen] {
            auto* box = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            EXPECT_TRUE(box->testOption(QFileDialog::DontUseNativeDialog));
            *seen = box->selectedFiles();
            auto* name = box->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            ASSERT_NE(name, nullptr);
            name->setText(QStringLiteral("Outra.pdf"));
            if (cancel) {
                QTest::keyClick(box, Qt::Key_Escape);
            } else {
                QTest::keyClick(name, Qt::Key_Return);
            }
        });
        const std::optional<std::filesystem::path> chosen = dialogs_.SaveFileName(
            "Salvar a listagem como PDF", offered.toStdString(), "Arquivos PDF (*.pdf)");
        EXPECT_EQ(*seen, QStringList{offered});
        if (cancel) {
            EXPECT_FALSE(chosen.has_value());
        } else {
            EXPECT_EQ(chosen, std::filesystem::path(
                                  folder.filePath(QStringLiteral("Outra.pdf")).toStdString()));
        }
    }
}

TEST_F(QtDialogsTest, EveryBoxStandsCentredOverTheWindowThatRaisedIt) {
    QWidget screen;
    screen.setGeometry(40, 30, 500, 400);
    screen.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&screen));
    const QPoint middle = screen.geometry().center();
    const auto centre = [](QWidget* box) { return box->frameGeometry().center(); };
    struct Seen {
        QWidget* parent = nullptr;
        QPoint centre;
    };
    const auto answerOk = [&](Seen* seen) {
        QTimer::singleShot(0, [seen, &centre] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr);
            seen->parent = box->parentWidget();
            seen->centre = centre(box);
            QTest::keyClick(box, Qt::Key_Escape);
        });
    };

    // An input box answered: the window system has not given the focus back
    // yet when the next box comes.
    Seen input;
    answerOk(&input);
    dialogs_.InputBox("Nome", "Entrada");
    Seen message;
    answerOk(&message);
    dialogs_.MessageBox({"Texto", Buttons::Ok});
    // A first box with no window active: the one window on show.
    QtDialogs fresh;
    Seen first;
    answerOk(&first);
    fresh.MessageBox({"Texto", Buttons::Ok});
    for (const Seen* seen : {&input, &message, &first}) {
        EXPECT_EQ(seen->parent, &screen);
        EXPECT_LE((seen->centre - middle).manhattanLength(), 2)
            << seen->centre.x() << "," << seen->centre.y();
    }
}

}  // namespace
}  // namespace rolmena
