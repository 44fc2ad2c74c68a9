#pragma once

#include <QDialog>
#include <chrono>
#include <optional>

#include "guide_feed/guide_origin.h"
#include "platform/dialogs.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace rolmena {

class GuideAddressCheck;

// "Escolher a origem do guia...": a file on this computer, found with the
// file box, or an http:// or https:// address typed in. Opens over its
// window without stopping it, and says what was chosen when OK takes it.
//
// An address is checked before the box takes it: asked for in the
// background, with a time limit, it must show what looks like an XMLTV guide
// (plain or gzip). Meanwhile the box says it is checking and stays
// responsive; "Cancelar" (or Escape) stops the check and leaves the box open
// to change the address; what the check found wrong shows in the box.
class GuideOriginBox : public QDialog {
    Q_OBJECT

  public:
    GuideOriginBox(Dialogs& dialogs, const std::optional<GuideOrigin>& current, QWidget* parent);

    // How long the check of an address may take (20 seconds unless set).
    void SetCheckTimeLimit(std::chrono::milliseconds limit);
    bool Checking() const { return checking_.has_value(); }

    // Cancelar and Escape stop a check under way, and close the box otherwise.
    void reject() override;

  signals:
    void Chosen(const rolmena::GuideOrigin& origin);

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    void BrowseForFile();
    void Take();
    void FollowKind();
    void StartCheck(const GuideOrigin& origin);
    void CheckDone(const QString& problem);
    void StopCheck();
    void ShowFinding(const QString& text);

    Dialogs& dialogs_;
    QRadioButton* fileChoice_;
    QRadioButton* addressChoice_;
    QLineEdit* file_;
    QLineEdit* address_;
    QPushButton* browse_;
    QPushButton* ok_;
    QLabel* finding_;
    GuideAddressCheck* check_;
    // The address being checked.
    std::optional<GuideOrigin> checking_;
};

}  // namespace rolmena
