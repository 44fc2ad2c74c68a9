#pragma once

#include <QMainWindow>
#include <cstddef>
#include <optional>

#include "core/sorted_text_list.h"
#include "screens/file_messages.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace rolmena {

class Agenda;
class DelayedSave;
class ListBox;
class ScreenFlow;

// The channel editor: adds a channel, changes a channel's number or name,
// deletes one channel or all of them. Every change is made at once in its own
// list (the editor list) and in the agenda screen's list, which is hidden
// meanwhile. Loaded by its first show in a run and from then on only hidden,
// so its list, selection, open groups and button states wait for the next show.
class Editcanais : public QMainWindow {
    Q_OBJECT

  public:
    explicit Editcanais(ScreenFlow& flow);

    // Copies the agenda list from its second item on; the first, normally the
    // appointments pseudo-channel, is passed over whatever it holds.
    void Form_Load(const Agenda& agenda);

    // Writes the channel file from the editor list; what a failure does is
    // `onFailure`'s. True when written.
    bool SaveChannels(OnFailure onFailure);

    const SortedTextList& Channels() const { return channels_; }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void BuildControls();
    void BuildTabOrder();
    void ShowNewGroup(bool visible);
    void ShowModifyGroup(bool visible);
    // The agenda screen this editor works on; it is loaded while the editor
    // can be used.
    Agenda& AgendaList() const;
    void InsertChannel(const std::string& item);
    void RemoveChannel(std::size_t index);
    // Writes the channel file. Throws FileError.
    void WriteChannels();

    void List1_Click();
    void Command1_Click();  // "Novo"
    void Command4_Click();  // the new channel's "OK"
    void Command2_Click();  // "Modificar"
    void Command5_Click();  // the changed channel's "OK"
    void Command7_Click();  // "Um"
    void Command8_Click();  // "Todos"
    void Command6_Click();  // "Voltar"
    void Help4_Click();

    ScreenFlow& flow_;
    SortedTextList channels_;
    // The index that "Um" and "Modificar" took from the selection, and that the
    // changed channel's "OK" replaces; none until one of them runs.
    std::optional<std::size_t> selectedChannel_;
    // The agenda that loaded this editor could not read the channel file; the
    // editor list is not the user's catalogue and must not replace it.
    bool channelFileUnreadable_ = false;
    // A channel added, changed or removed reaches the disk within a moment.
    DelayedSave* autosave_;

    ListBox* list1_;
    QPushButton* novo_;
    QPushButton* modificar_;
    QPushButton* um_;
    QPushButton* todos_;
    QLabel* label3_;
    QLabel* label4_;
    QLineEdit* text1_;
    QLineEdit* text2_;
    QPushButton* command4_;
    QLabel* label5_;
    QLabel* label6_;
    QLineEdit* text3_;
    QLineEdit* text4_;
    QPushButton* command5_;
    QPushButton* voltar_;
};

}  // namespace rolmena
