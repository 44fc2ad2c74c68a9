#pragma once

#include <QDialog>
#include <string>
#include <vector>

#include "guide/guide.h"
#include "platform/dialogs.h"

class QPushButton;
class QTreeWidget;

namespace rolmena {

class GuideChannels;

// "Canais do guia...": the answers kept about the guide's channels, each
// guide channel beside the catalogue channel the user said it is, with a way
// to change an answer or to forget it (the channel is then matched, or asked
// about, again). Opens over its window without stopping it.
class GuideChannelsBox : public QDialog {
    Q_OBJECT

  public:
    // `guideChannels`: the channels of the guide shown, for their names.
    GuideChannelsBox(Dialogs& dialogs, GuideChannels& channels,
                     std::vector<guide::Channel> guideChannels, QWidget* parent);

  private:
    void Fill();
    void FollowChoice();
    void Change();
    void ForgetAnswer();
    std::string ChosenId() const;

    Dialogs& dialogs_;
    GuideChannels& channels_;
    std::vector<guide::Channel> guideChannels_;
    QTreeWidget* answers_;  // Respostas
    QPushButton* change_;   // Mudar
    QPushButton* forget_;   // Esquecer
};

}  // namespace rolmena
