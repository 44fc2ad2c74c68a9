/*
 * A dialog that points a listing's publishing at a CalDAV calendar. The user gives a server, user
 * and password, finds the calendars, may create one titled after the owner, and then publishes to
 * the chosen one or stops publishing. Each server step uses a DavClient that MakeClient builds
 * afresh from the fields, and reports back through a callback. While a step runs, busy_ is set,
 * every handler returns early, and UpdateButtons keeps the buttons disabled. calendars_ holds the
 * calendars in the same order as the list's rows, which is how ChosenCalendar maps a row to a URL.
 */
#include "screens/publish_dialog.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <variant>

#include "caldav/dav_client.h"
#include "caldav/password_store.h"
#include "caldav/server_address.h"
#include "caldav/trusted_certificates.h"
#include "platform/dialogs.h"
#include "screens/look.h"

namespace rolmena {

namespace {

using look::Twips;

constexpr int kWidth = 6600;
constexpr int kHeight = 6300;
constexpr int kFieldLeft = 2200;
// Fields run from kFieldLeft to 240 twips short of the right edge, the same margin the labels keep
// on the left: 6600 - 2200 - 240 = 4160 twips wide.
constexpr int kFieldWidth = kWidth - kFieldLeft - 240;

std::string Utf8(const QString& text) {
    // QString::toStdString gives the text as UTF-8 bytes.
    return text.toStdString();
}

QString CalendarTitle(const QString& owner) {
    // With no owner the title is plain "Rolmena". An owner "Casa" gives "Rolmena - Casa".
    return owner.isEmpty() ? QStringLiteral("Rolmena") : QStringLiteral("Rolmena - ") + owner;
}

}  // namespace

PublishDialog::PublishDialog(const QString& owner, std::optional<caldav::PublishAccount> current,
                             Dialogs& dialogs, caldav::PasswordStore& passwords, QWidget* parent)
    : QDialog(parent),
      owner_(owner),
      current_(std::move(current)),
      dialogs_(dialogs),
      passwords_(passwords) {
    setObjectName(QStringLiteral("PublicarCalendario"));
    setWindowTitle(QStringLiteral("Publicar num servidor de calendário"));
    look::SetUpForm(this, kWidth, kHeight, look::kScreenBackground);
    look::PinPalette(this);
    BuildControls();
    // With an account already set, the list starts with its one calendar, and calendars_ gets the
    // matching entry, so Publicar works before any search. The password field stays empty, which
    // makes MakeClient fall back on the password kept for this run.
    if (current_) {
        servidor_->setText(current_->server.toString());
        usuario_->setText(current_->user);
        calendarios_->addItem(current_->calendar.toString());
        calendarios_->setCurrentRow(0);
        calendars_.push_back({current_->calendar, current_->calendar.toString()});
        ShowSituation(QStringLiteral("A listagem é publicada neste calendário."));
    }
    // The buttons depend on busy_, home_, the chosen row and current_, so they are set only once
    // all of these are.
    UpdateButtons();
}

PublishDialog::~PublishDialog() = default;

void PublishDialog::BuildControls() {
    const look::LabelLook plain = look::LabelLook();
    look::AddLabel(this, QStringLiteral("explicacao"),
                   QStringLiteral("Cada compromisso da listagem de ") +
                       (owner_.isEmpty() ? QStringLiteral("(sem nome)") : owner_) +
                       QStringLiteral(" vira um evento, com lembrete, num calendário do "
                                      "servidor (CalDAV), que o telefone e os outros "
                                      "computadores leem."),
                   Twips{240, 180, kWidth - 480, 660}, plain);

    // Each field is a label with its line edit as buddy, so the label's & mnemonic moves focus to
    // the edit.
    const auto field = [&](const QString& name, const QString& caption, int top,
                           const QString& spoken) {
        QLabel* label = look::AddLabel(this, name + QStringLiteral("Rotulo"), caption,
                                       Twips{240, top + 45, kFieldLeft - 300, 300}, plain);
        auto* edit = new QLineEdit(this);
        edit->setObjectName(name);
        edit->setGeometry(look::ToPixels(Twips{kFieldLeft, top, kFieldWidth, 315}));
        edit->setFont(look::DialogFont());
        edit->setAccessibleName(spoken);
        label->setBuddy(edit);
        return edit;
    };
    servidor_ = field(QStringLiteral("servidor"), QStringLiteral("&Endereço do servidor:"), 960,
                      QStringLiteral("Endereço do servidor"));
    servidor_->setPlaceholderText(QStringLiteral("https://calendario.exemplo.org"));
    usuario_ = field(QStringLiteral("usuario"), QStringLiteral("&Usuário:"), 1380,
                     QStringLiteral("Usuário"));
    senha_ =
        field(QStringLiteral("senha"), QStringLiteral("&Senha:"), 1800, QStringLiteral("Senha"));
    senha_->setEchoMode(QLineEdit::Password);

    procurar_ =
        look::AddButton(this, QStringLiteral("procurar"), QStringLiteral("&Procurar calendários"),
                        Twips{kFieldLeft, 2220, 2400, 375});
    connect(procurar_, &QPushButton::clicked, this, &PublishDialog::Procurar_Click);

    QLabel* listLabel =
        look::AddLabel(this, QStringLiteral("calendariosRotulo"), QStringLiteral("Ca&lendário:"),
                       Twips{240, 2760, kFieldLeft - 300, 300}, plain);
    calendarios_ = look::AddList<QListWidget>(this, QStringLiteral("calendarios"),
                                              Twips{kFieldLeft, 2760, kFieldWidth, 1500},
                                              std::nullopt, QStringLiteral("Calendários"));
    listLabel->setBuddy(calendarios_);
    connect(calendarios_, &QListWidget::currentRowChanged, this, &PublishDialog::UpdateButtons);

    criar_ =
        look::AddButton(this, QStringLiteral("criar"),
                        QStringLiteral("&Criar \"") +
                            CalendarTitle(owner_).replace(QLatin1Char('&'), QStringLiteral("&&")) +
                            QLatin1Char('"'),
                        Twips{kFieldLeft, 4350, kFieldWidth, 375});
    criar_->setAccessibleName(QStringLiteral("Criar o calendário ") + CalendarTitle(owner_));
    connect(criar_, &QPushButton::clicked, this, &PublishDialog::Criar_Click);

    situacao_ = look::AddLabel(this, QStringLiteral("situacao"), QString(),
                               Twips{240, 4860, kWidth - 480, 660}, plain);
    situacao_->setAccessibleName(QStringLiteral("Situação"));

    parar_ = look::AddButton(this, QStringLiteral("parar"), QStringLiteral("Pa&rar de publicar"),
                             Twips{240, 5700, 1900, 420});
    connect(parar_, &QPushButton::clicked, this, &PublishDialog::Parar_Click);
    publicar_ = look::AddButton(this, QStringLiteral("publicar"), QStringLiteral("Pu&blicar"),
                                Twips{kWidth - 3240, 5700, 1400, 420});
    // As the default button, Publicar is pressed by Return in the fields.
    publicar_->setDefault(true);
    connect(publicar_, &QPushButton::clicked, this, &PublishDialog::Publicar_Click);
    cancelar_ = look::AddButton(this, QStringLiteral("cancelar"), QStringLiteral("Cancelar"),
                                Twips{kWidth - 1680, 5700, 1440, 420});
    connect(cancelar_, &QPushButton::clicked, this, &QDialog::reject);

    // Tab order runs top to bottom, with Parar last even though it sits left of Publicar.
    setTabOrder(servidor_, usuario_);
    setTabOrder(usuario_, senha_);
    setTabOrder(senha_, procurar_);
    setTabOrder(procurar_, calendarios_);
    setTabOrder(calendarios_, criar_);
    setTabOrder(criar_, publicar_);
    setTabOrder(publicar_, cancelar_);
    setTabOrder(cancelar_, parar_);
}

// Checks the address and then the user before building anything. On a problem it says why and
// focuses the field at fault, returns false, and leaves the previous client as it was.
bool PublishDialog::MakeClient() {
    const auto parsed = caldav::ParseServerAddress(servidor_->text());
    if (const auto* problem = std::get_if<caldav::AddressProblem>(&parsed)) {
        ShowSituation(problem->text);
        servidor_->setFocus();
        return false;
    }
    if (usuario_->text().trimmed().isEmpty()) {
        ShowSituation(QStringLiteral("Escreva o usuário do servidor."));
        usuario_->setFocus();
        return false;
    }
    const QUrl server = std::get<QUrl>(parsed);
    QString password = senha_->text();
    if (password.isEmpty()) {
        // Publishing already: the password kept in this run serves.
        if (const auto kept = caldav::RunPasswords::Find({server, usuario_->text().trimmed()})) {
            password = *kept;
        }
    }
    // The old client may be the one answering now: it goes once that is over.
    if (client_) {
        client_.release()->deleteLater();
    }
    // The user is trimmed here as in every other use, so the password key and the saved account
    // match.
    client_ = std::make_unique<caldav::DavClient>(server, usuario_->text().trimmed(), password);
    return true;
}

void PublishDialog::Procurar_Click() {
    if (busy_ || !MakeClient()) {
        return;
    }
    SetBusy(true, QStringLiteral("Procurando os calendários..."));
    caldav::FindCalendars(*client_, [this](const caldav::Discovery& found) {
        SetBusy(false);
        if (found.failure.failure != caldav::Failure::None) {
            // After a certificate is accepted, the retry runs the whole search again with a new
            // client.
            ShowFailure(found.failure, [this] { Procurar_Click(); });
            return;
        }
        ShowCalendars(found, QUrl());
    });
}

void PublishDialog::ShowCalendars(const caldav::Discovery& found, const QUrl& select) {
    // home_ is where new calendars are made. While it is empty, Criar stays disabled.
    home_ = found.home;
    calendars_ = found.calendars;
    calendarios_->clear();
    int selected = -1;
    for (const caldav::CalendarInfo& calendar : calendars_) {
        // The row to select is the calendar just made or, when none is asked for, the one now
        // published. With neither present nothing is selected, and Publicar stays disabled.
        if (calendar.url == select ||
            (select.isEmpty() && current_ && calendar.url == current_->calendar)) {
            // count() before addItem is the row this calendar is about to take.
            selected = calendarios_->count();
        }
        calendarios_->addItem(calendar.name);
    }
    if (selected >= 0) {
        calendarios_->setCurrentRow(selected);
    }
    ShowSituation(calendars_.empty()
                           ? QStringLiteral("Nenhum calendário de eventos no servidor: crie um.")
                           : QStringLiteral("Escolha o calendário, ou crie um."));
    UpdateButtons();
}

void PublishDialog::Criar_Click() {
    // A calendar can be made only under the home found by a search, with the client that made that
    // search.
    if (busy_ || home_.isEmpty() || !client_) {
        return;
    }
    SetBusy(true, QStringLiteral("Criando o calendário..."));
    caldav::MakeCalendar(*client_, home_, CalendarTitle(owner_),
                         [this](const caldav::DavReply& reply, const QUrl& made) {
                             // On failure the busy state ends here. On success it lasts through
                             // the second search, whose callback ends it.
                             if (reply.failure != caldav::Failure::None) {
                                 SetBusy(false);
                                 ShowFailure(reply, [this] { Criar_Click(); });
                                 return;
                             }
                             // The list again, the new calendar chosen.
                             caldav::FindCalendars(
                                 *client_, [this, made](const caldav::Discovery& found) {
                                     SetBusy(false);
                                     if (found.failure.failure != caldav::Failure::None) {
                                         // With an empty retry, accepting a certificate here
                                         // trusts it but starts nothing again.
                                         ShowFailure(found.failure, {});
                                         return;
                                     }
                                     ShowCalendars(found, made);
                                 });
                         });
}

std::optional<QUrl> PublishDialog::ChosenCalendar() const {
    const int row = calendarios_->currentRow();
    // Row -1 means nothing is chosen. A row past calendars_ has no URL.
    if (row < 0 || std::size_t(row) >= calendars_.size()) {
        return std::nullopt;
    }
    return calendars_[std::size_t(row)].url;
}

void PublishDialog::Publicar_Click() {
    const std::optional<QUrl> calendar = ChosenCalendar();
    // MakeClient runs even with a calendar chosen, so the account takes the server as the client
    // parsed it.
    if (busy_ || !calendar || !MakeClient()) {
        return;
    }
    const caldav::PublishAccount account{client_->Server(), usuario_->text().trimmed(), *calendar};
    const caldav::PasswordKey key{account.server, account.user};
    const QString password = senha_->text();
    // The account is captured by value because finish may run later, from the keyring's callback.
    const auto finish = [this, account] {
        caldav::SavePublishAccount(owner_, account);
        emit Configured(account);
        accept();
    };
    if (password.isEmpty()) {
        // The password already kept (keyring or this run) stays as it is.
        finish();
        return;
    }
    // This run uses it at once; the keyring keeps it for the next ones.
    caldav::RunPasswords::Keep(key, password);
    SetBusy(true, QStringLiteral("Guardando a senha no chaveiro..."));
    // Whether or not the keyring stores the password, publishing goes on with the run's copy. A
    // failure only adds a warning.
    passwords_.Write(key, password, [this, finish](bool stored) {
        SetBusy(false);
        if (!stored) {
            dialogs_.MessageBox(Message{
                "Não há chaveiro da área de trabalho (Secret Service) para guardar a senha: "
                "ela vale só enquanto o programa estiver aberto, e será pedida de novo na "
                "próxima vez.",
                Buttons::Ok, Icon::Exclamation, "Senha"});
        }
        finish();
    });
}

void PublishDialog::Parar_Click() {
    if (busy_ || !current_) {
        return;
    }
    // The answer decides only whether the published events go too. Either way the account is
    // removed and the dialog closes.
    const Answer answer = dialogs_.MessageBox(
        Message{"A listagem deixará de ser publicada.\rRemover também do calendário os eventos "
                "que o Rolmena publicou? (Os outros eventos do calendário ficam.)",
                Buttons::YesNo, Icon::Question, "Parar de publicar"});
    caldav::RemovePublishAccount(owner_);
    emit StopRequested(answer == Answer::Yes);
    accept();
}

void PublishDialog::ShowFailure(const caldav::DavReply& reply, const std::function<void()>& retry) {
    // Only an untrusted certificate that came with the reply is asked about. A No, and every other
    // failure, end in DescribeFailure's text.
    if (reply.failure == caldav::Failure::UntrustedCertificate && reply.certificate) {
        const Answer answer = dialogs_.MessageBox(Message{
            Utf8(reply.certificate->Question().replace(QLatin1Char('\n'), QLatin1Char('\r'))),
            Buttons::YesNo, Icon::Question, "Certificado do servidor"});
        if (answer == Answer::Yes) {
            // The fingerprint is trusted for that URL before the retry runs.
            caldav::TrustedCertificates::Accept(reply.url, reply.certificate->fingerprint);
            if (retry) {
                retry();
            }
            return;
        }
    }
    ShowSituation(caldav::DescribeFailure(reply) + QLatin1Char('.'));
}

void PublishDialog::ShowSituation(const QString& text) {
    situacao_->setText(text);
    // A screen reader reads the line by its name, "Situação", and then what
    // it says now.
    situacao_->setAccessibleDescription(text);
}

// Leaving the busy state keeps the last situation text, which the caller then replaces.
void PublishDialog::SetBusy(bool busy, const QString& saying) {
    busy_ = busy;
    if (busy) {
        ShowSituation(saying);
    }
    UpdateButtons();
}

void PublishDialog::UpdateButtons() {
    procurar_->setEnabled(!busy_);
    // Criar needs a home found by a search. Publicar needs a chosen row that maps into calendars_.
    criar_->setEnabled(!busy_ && !home_.isEmpty());
    publicar_->setEnabled(!busy_ && ChosenCalendar().has_value());
    parar_->setEnabled(!busy_ && current_.has_value());
}

}  // namespace rolmena
