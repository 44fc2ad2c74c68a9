#pragma once

#include <QMainWindow>
#include <filesystem>
#include <string>

#include "core/roster.h"
#include "platform/dialogs.h"

class QPushButton;

namespace rolmena {

class KeptFile;
class KeptFiles;
class ListBox;

// The start screen, "Quem é você?": the household's names, "Novo" to add
// one, "Excluir" to remove the selected one, "Prosseguir" to open the selected
// person's agenda. Loaded once per run and never discarded.
class Inicio : public QMainWindow {
    Q_OBJECT

  public:
    // The people file lives in `dataDirectory`, kept among `files`.
    Inicio(Dialogs& dialogs, KeptFiles& files, const std::filesystem::path& dataDirectory);

    // Reads the roster into the list. Runs once, at the first show.
    void Form_Load();

  signals:
    // "Prosseguir", once the roster is written: the agenda of the name
    // selected last (empty after "Excluir").
    void Proceed(const std::string& name);
    // "Sair" or the close box, once the roster is written or the user chose
    // to leave without it.
    void Leave();
    // "&Ajuda".
    void Help();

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
    void Help1_Click();

    Dialogs& dialogs_;
    Roster roster_;
    // The name selected last; the agenda that "Prosseguir" opens is its.
    std::string currentUser_;
    // The people file: a name added reaches the disk within a moment.
    KeptFile* peopleFile_;

    ListBox* nomes_;
    QPushButton* novo_;
    QPushButton* excluir_;
    QPushButton* prosseguir_;
    QPushButton* sair_;
};

}  // namespace rolmena
