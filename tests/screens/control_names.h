#pragma once

// The design names of the controls whose names say nothing of what they are,
// under what the user reads on them: one table per window. The names are the
// controls' objectNames, which the tests find them by.
namespace rolmena::testing {

// The description screen, Registro.
struct Description {
    static constexpr const char* kOk = "Command1";
};

// The start screen, Início.
struct StartScreen {
    static constexpr const char* kSair = "Command1";
    static constexpr const char* kProsseguir = "Command2";
    static constexpr const char* kNovo = "Command3";
    static constexpr const char* kExcluir = "Command4";
};

// The agenda screen, Agenda: the names that do not say what the control is.
struct AgendaScreen {
    static constexpr const char* kDate = "Label9";
    static constexpr const char* kChooserHeading = "Label1";  // "Escolha o canal"
    static constexpr const char* kChooser = "List1";          // the channels, by name
    static constexpr const char* kProgramme = "Text1";
    static constexpr const char* kAddHeading = "Label7";  // "Incluir na listagem"
    static constexpr const char* kNormal = "Transferir";
    static constexpr const char* kChooseByName = "Channel";  // "Escolha do canal pelo nome"
    static constexpr const char* kEditarCanais = "Editlista";
    static constexpr const char* kExcluir = "Apagar";
};

// The channel editor, Editcanais.
struct ChannelEditor {
    static constexpr const char* kChannels = "List1";
    static constexpr const char* kNovo = "Command1";
    static constexpr const char* kModificar = "Command2";
    static constexpr const char* kVoltar = "Command6";
    static constexpr const char* kUm = "Command7";
    static constexpr const char* kTodos = "Command8";
    // The new channel's group, opened by "Novo".
    static constexpr const char* kNewNumberHeading = "Label3";
    static constexpr const char* kNewNameHeading = "Label4";
    static constexpr const char* kNewNumber = "Text1";
    static constexpr const char* kNewName = "Text2";
    static constexpr const char* kNewOk = "Command4";
    // The changed channel's group, opened by "Modificar".
    static constexpr const char* kChangedNumberHeading = "Label5";
    static constexpr const char* kChangedNameHeading = "Label6";
    static constexpr const char* kChangedNumber = "Text3";
    static constexpr const char* kChangedName = "Text4";
    static constexpr const char* kChangedOk = "Command5";
    static constexpr const char* kImportar = "ImportarGuia";  // "Importar do guia..."
};

// The three help windows.
struct HelpScreen {
    static constexpr const char* kRetornar = "Command1";  // "Retornar à tela principal"
};

}  // namespace rolmena::testing
