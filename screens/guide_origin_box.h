#pragma once

#include <QDialog>
#include <optional>

#include "guide_feed/guide_origin.h"
#include "platform/dialogs.h"

class QLineEdit;
class QRadioButton;

namespace rolmena {

// "Escolher a origem do guia...": a file on this computer, found with the
// file box, or an http:// or https:// address typed in. Opens over its
// window without stopping it, and says what was chosen when OK takes it.
class GuideOriginBox : public QDialog {
    Q_OBJECT

  public:
    GuideOriginBox(Dialogs& dialogs, const std::optional<GuideOrigin>& current, QWidget* parent);

  signals:
    void Chosen(const rolmena::GuideOrigin& origin);

  private:
    void BrowseForFile();
    void Take();
    void FollowKind();

    Dialogs& dialogs_;
    QRadioButton* fileChoice_;
    QRadioButton* addressChoice_;
    QLineEdit* file_;
    QLineEdit* address_;
};

}  // namespace rolmena
