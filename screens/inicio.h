#pragma once

#include <QMainWindow>

#include "core/roster.h"
#include "screens/file_messages.h"

class QPushButton;

namespace rolmena {

class KeptFile;
class ListBox;
class ScreenFlow;

// The start screen, "Quem é você?": the household's names, "Novo" to add
// one, "Excluir" to remove the selected one, "Prosseguir" to open the selected
// person's agenda. Loaded once per run and never discarded.
class Inicio : public QMainWindow {
    Q_OBJECT

  public:
    explicit Inicio(ScreenFlow& flow);

    // Reads the roster into the list. Runs once, at the first show.
    void Form_Load();

    // Writes the people file; what a failure does is `onFailure`'s. True
    // when written, or when the user chose to leave without it.
    bool SaveRoster(OnFailure onFailure);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildMenus();
    void ShowNames();

    void Nomes_Click(int row);
    void Command3_Click();  // "Novo"
    void Command4_Click();  // "Excluir"
    void Command2_Click();  // "Prosseguir"
    void Command1_Click();  // "Sair"

    ScreenFlow& flow_;
    Roster roster_;
    // The people file: a name added reaches the disk within a moment.
    KeptFile* peopleFile_;

    ListBox* nomes_;
    QPushButton* novo_;
    QPushButton* excluir_;
    QPushButton* prosseguir_;
    QPushButton* sair_;
};

}  // namespace rolmena
