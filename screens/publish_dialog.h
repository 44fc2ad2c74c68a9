#pragma once

#include <QDialog>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "caldav/discovery.h"
#include "caldav/publish_account.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace rolmena {

class Dialogs;

namespace caldav {
class DavClient;
class PasswordStore;
}  // namespace caldav

// "Publicar num servidor de calendário...": where one member's listing is
// published. The server's address, the user and the password; the calendars
// found there, and one to make, "Rolmena - <owner>"; "Publicar" keeps the
// choice (the password in the desktop's keyring, or for this run only) and
// "Parar de publicar" ends it, offering to remove what was published.
class PublishDialog : public QDialog {
    Q_OBJECT

  public:
    // `owner` as the screens show it; `current`: where the listing is
    // published now, if anywhere.
    PublishDialog(const QString& owner, std::optional<caldav::PublishAccount> current,
                  Dialogs& dialogs, caldav::PasswordStore& passwords, QWidget* parent = nullptr);
    ~PublishDialog() override;

  signals:
    // "Publicar": the account is in the settings and the password kept.
    void Configured(const caldav::PublishAccount& account);
    // "Parar de publicar": the account is gone from the settings;
    // `removeEvents` when the user wants the published events deleted.
    void StopRequested(bool removeEvents);

  private:
    void BuildControls();
    void Procurar_Click();
    void Criar_Click();
    void Publicar_Click();
    void Parar_Click();
    // A client for what the fields say now, or nothing after telling why.
    bool MakeClient();
    void ShowCalendars(const caldav::Discovery& found, const QUrl& select);
    // The failure said in the box; an unaccepted certificate is offered to
    // the user, and `retry` runs once it is accepted.
    void ShowFailure(const caldav::DavReply& reply, const std::function<void()>& retry);
    void SetBusy(bool busy, const QString& saying = QString());
    // The status line, seen and heard.
    void ShowSituation(const QString& text);
    void UpdateButtons();
    std::optional<QUrl> ChosenCalendar() const;

    QString owner_;
    std::optional<caldav::PublishAccount> current_;
    Dialogs& dialogs_;
    caldav::PasswordStore& passwords_;
    std::unique_ptr<caldav::DavClient> client_;
    QUrl home_;
    std::vector<caldav::CalendarInfo> calendars_;
    bool busy_ = false;

    QLineEdit* servidor_;
    QLineEdit* usuario_;
    QLineEdit* senha_;
    QPushButton* procurar_;
    QListWidget* calendarios_;
    QPushButton* criar_;
    QLabel* situacao_;
    QPushButton* parar_;
    QPushButton* publicar_;
    QPushButton* cancelar_;
};

}  // namespace rolmena
