#pragma once

#include <QMainWindow>
#include <cstddef>
#include <optional>

#include "platform/dialogs.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace rolmena {

class ListView;
class SharedCatalogue;

// The channel editor: adds a channel, changes a channel's number or name,
// deletes one channel or all of them. Its list is the run's channel catalogue
// less the appointments pseudo-channel, so every change shows at once in the
// agenda's chooser too. Loaded by its first show in a run and from then on
// only hidden, so its selection, open groups and button states wait for the
// next show.
class Editcanais : public QMainWindow {
    Q_OBJECT

  public:
    Editcanais(Dialogs& dialogs, SharedCatalogue& catalogue);

    // Shows the catalogue's channels in the list.
    void Form_Load();

  signals:
    // "Voltar" or the close box, once the fields are emptied: back to the
    // agenda screen, whose channel selector follows the catalogue.
    void Back();
    // "&Ajuda".
    void Help();
    // "Importar do guia...".
    void ImportFromGuide();

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildControls();
    void BuildTabOrder();
    void ShowNewGroup(bool visible);
    void ShowModifyGroup(bool visible);

    void List1_Click();
    void Command1_Click();  // "Novo"
    void Command4_Click();  // the new channel's "OK"
    void Command2_Click();  // "Modificar"
    void Command5_Click();  // the changed channel's "OK"
    void Command7_Click();  // "Um"
    void Command8_Click();  // "Todos"
    void Command6_Click();  // "Voltar"
    void Help4_Click();

    Dialogs& dialogs_;
    SharedCatalogue& catalogue_;
    // The row that "Um" and "Modificar" took from the selection, and that the
    // changed channel's "OK" replaces; none until one of them runs.
    std::optional<std::size_t> selectedChannel_;

    // The controls, by what they hold; each keeps its design name as its
    // objectName (given beside it).
    ListView* channelList_;         // List1
    QPushButton* novo_;             // Command1
    QPushButton* modificar_;        // Command2
    QPushButton* um_;               // Command7
    QPushButton* todos_;            // Command8
    QLabel* newNumberHeading_;      // Label3
    QLabel* newNameHeading_;        // Label4
    QLineEdit* newNumber_;          // Text1
    QLineEdit* newName_;            // Text2
    QPushButton* newOk_;            // Command4
    QLabel* changedNumberHeading_;  // Label5
    QLabel* changedNameHeading_;    // Label6
    QLineEdit* changedNumber_;      // Text3
    QLineEdit* changedName_;        // Text4
    QPushButton* changedOk_;        // Command5
    QPushButton* voltar_;           // Command6
    QPushButton* importar_;         // ImportarGuia: "Importar do guia..."
};

}  // namespace rolmena
