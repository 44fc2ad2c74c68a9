/*
 * Lets the user choose where the guide comes from, either a file path (typed or found with the
 * file box) or a web address, and emits Chosen before accepting. A file is taken as soon as
 * GuideOrigin::FromText reads the text as a file origin. An address that FromText reads as an
 * address origin goes to GuideAddressCheck instead: checking_ holds it and the controls stay
 * disabled until CheckDone reports. An empty problem emits Chosen and accepts; any other problem
 * is shown beside the address. reject and closeEvent both end a check under way, and CheckDone
 * ignores any result that arrives after that.
 */
#include "screens/guide_origin_box.h"

#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "guide_feed/guide_download.h"
#include "screens/look.h"
#include "screens/program_icon.h"

namespace rolmena {

namespace {

// Serves both for an empty file field and for text that FromText does not read as a file origin,
// such as an address typed there.
Message NoFileMessage() {
    return {"Escolha o arquivo do guia (.xml ou .xml.gz).", Buttons::Ok, Icon::Exclamation,
            "Origem do guia"};
}

Message BadAddressMessage() {
    return {"O endereço do guia deve começar por http:// ou https:// e nomear um servidor.",
            Buttons::Ok, Icon::Exclamation, "Origem do guia"};
}

}  // namespace

GuideOriginBox::GuideOriginBox(Dialogs& dialogs, const std::optional<GuideOrigin>& current,
                               QWidget* parent)
    : QDialog(parent), dialogs_(dialogs) {
    setObjectName(QStringLiteral("OrigemDoGuia"));
    setWindowTitle(QStringLiteral("Origem do guia"));
    setWindowIcon(ProgramIcon());
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(look::DialogFont());

    auto* intro = new QLabel(
        QStringLiteral("De onde vem o guia de programação: um arquivo XMLTV neste computador, "
                       "ou o endereço de um guia na internet."),
        this);
    intro->setWordWrap(true);

    fileChoice_ = new QRadioButton(QStringLiteral("&Arquivo neste computador"), this);
    fileChoice_->setObjectName(QStringLiteral("ArquivoEscolhido"));
    file_ = new QLineEdit(this);
    file_->setObjectName(QStringLiteral("Arquivo"));
    file_->setAccessibleName(QStringLiteral("Arquivo do guia"));
    file_->setPlaceholderText(QStringLiteral("guia.xml ou guia.xml.gz"));
    browse_ = new QPushButton(QStringLiteral("&Procurar..."), this);
    browse_->setObjectName(QStringLiteral("ProcurarArquivo"));
    browse_->setAccessibleName(QStringLiteral("Procurar o arquivo do guia"));

    addressChoice_ = new QRadioButton(QStringLiteral("&Endereço na internet"), this);
    addressChoice_->setObjectName(QStringLiteral("EnderecoEscolhido"));
    address_ = new QLineEdit(this);
    address_->setObjectName(QStringLiteral("Endereco"));
    address_->setAccessibleName(QStringLiteral("Endereço do guia"));
    address_->setPlaceholderText(QStringLiteral("https://"));
    // What the check of the address is doing, or found.
    finding_ = new QLabel(this);
    finding_->setObjectName(QStringLiteral("Verificacao"));
    finding_->setWordWrap(true);
    check_ = new GuideAddressCheck(this);

    auto* buttons = new QDialogButtonBox(this);
    ok_ = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok_->setObjectName(QStringLiteral("OK"));
    ok_->setDefault(true);
    QPushButton* cancel =
        buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("Cancelar"));

    auto* grid = new QGridLayout;
    grid->addWidget(fileChoice_, 0, 0, 1, 2);
    grid->addWidget(file_, 1, 0);
    grid->addWidget(browse_, 1, 1);
    grid->addWidget(addressChoice_, 2, 0, 1, 2);
    grid->addWidget(address_, 3, 0, 1, 2);
    grid->addWidget(finding_, 4, 0, 1, 2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(grid);
    layout->addWidget(buttons);

    // An address origin reopens on the address choice, filled from Describe(); a file origin, or
    // none at all, reopens on the file choice, left empty when there is none.
    if (current && current->kind == GuideOrigin::Kind::Address) {
        addressChoice_->setChecked(true);
        address_->setText(current->Describe());
    } else {
        fileChoice_->setChecked(true);
        if (current) {
            file_->setText(current->file);
        }
    }
    // Called directly because the toggled connection is made only below, after the initial
    // setChecked calls.
    FollowKind();
    setMinimumWidth(look::Pixels(7200));

    connect(fileChoice_, &QRadioButton::toggled, this, &GuideOriginBox::FollowKind);
    connect(browse_, &QPushButton::clicked, this, &GuideOriginBox::BrowseForFile);
    connect(check_, &GuideAddressCheck::Finished, this, &GuideOriginBox::CheckDone);
    connect(buttons, &QDialogButtonBox::accepted, this, &GuideOriginBox::Take);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Typing in a field chooses its kind.
    connect(file_, &QLineEdit::textEdited, this, [this] { fileChoice_->setChecked(true); });
    connect(address_, &QLineEdit::textEdited, this, [this] { addressChoice_->setChecked(true); });
}

void GuideOriginBox::FollowKind() {
    (fileChoice_->isChecked() ? file_ : address_)->setFocus();
}

void GuideOriginBox::BrowseForFile() {
    const QFileInfo typed(file_->text());
    // Starts in the folder of the path typed when that folder exists, else in the home folder; an
    // empty field goes straight to home rather than to whatever an empty path resolves against.
    const QString folder = !file_->text().isEmpty() && typed.absoluteDir().exists()
                               ? typed.absolutePath()
                               : QDir::homePath();
    const std::optional<std::filesystem::path> chosen =
        dialogs_.OpenFileName("Arquivo do guia", folder.toStdString(),
                              "Guias XMLTV (*.xml *.xml.gz);;Todos os arquivos (*)");
    if (chosen) {
        file_->setText(QString::fromStdString(chosen->string()));
        fileChoice_->setChecked(true);
    }
}

void GuideOriginBox::Take() {
    std::optional<GuideOrigin> origin;
    if (fileChoice_->isChecked()) {
        if (file_->text().trimmed().isEmpty()) {
            dialogs_.MessageBox(NoFileMessage());
            return;
        }
        // Text in the file field that FromText reads as an address is refused too, with the same
        // message as an empty field.
        origin = GuideOrigin::FromText(file_->text().trimmed());
        if (origin && origin->kind != GuideOrigin::Kind::File) {
            origin.reset();
        }
        if (!origin) {
            dialogs_.MessageBox(NoFileMessage());
            return;
        }
    } else {
        origin = GuideOrigin::FromText(address_->text().trimmed());
        if (!origin || origin->kind != GuideOrigin::Kind::Address) {
            dialogs_.MessageBox(BadAddressMessage());
            return;
        }
        // The box stays open here: Chosen and accept wait for CheckDone to report a clean result.
        StartCheck(*origin);
        return;
    }
    emit Chosen(*origin);
    accept();
}

void GuideOriginBox::SetCheckTimeLimit(std::chrono::milliseconds limit) {
    check_->SetTimeLimit(limit);
}

void GuideOriginBox::StartCheck(const GuideOrigin& origin) {
    // Set before the check starts, since CheckDone ignores any result that arrives while checking_
    // is empty.
    checking_ = origin;
    // Cancelar is left enabled, as it is the way to stop the check.
    for (QWidget* control : std::initializer_list<QWidget*>{fileChoice_, addressChoice_, file_,
                                                            browse_, address_, ok_}) {
        control->setEnabled(false);
    }
    ShowFinding(QStringLiteral("Verificando o endereço..."));
    check_->Start(origin.address);
}

void GuideOriginBox::StopCheck() {
    // After Cancel and the reset, a Finished that still arrives finds checking_ empty and is
    // dropped by CheckDone.
    check_->Cancel();
    checking_.reset();
    for (QWidget* control : std::initializer_list<QWidget*>{fileChoice_, addressChoice_, file_,
                                                            browse_, address_, ok_}) {
        control->setEnabled(true);
    }
    address_->setFocus();
}

void GuideOriginBox::CheckDone(const QString& problem) {
    if (!checking_) {
        return;
    }
    // Copied out first, because StopCheck resets checking_.
    const GuideOrigin origin = *checking_;
    StopCheck();
    if (problem.isEmpty()) {
        ShowFinding({});
        emit Chosen(origin);
        accept();
        return;
    }
    // The problem is shown as a sentence, with its first letter capitalised and a full stop added:
    // "tempo esgotado" becomes "Tempo esgotado.".
    ShowFinding(problem.left(1).toUpper() + problem.mid(1) + QLatin1Char('.'));
    // Selected, so typing a new address replaces the whole old one.
    address_->selectAll();
}

void GuideOriginBox::ShowFinding(const QString& text) {
    // A screen reader hears the label's text as its name.
    finding_->setText(text);
}

void GuideOriginBox::reject() {
    if (checking_) {
        StopCheck();
        // Replaces the checking notice, so the box says the address was not taken.
        ShowFinding(QStringLiteral("A verificação do endereço foi cancelada."));
        return;
    }
    QDialog::reject();
}

void GuideOriginBox::closeEvent(QCloseEvent* event) {
    // The close box closes, whatever is under way.
    if (checking_) {
        // Stopped first: the base close handling goes through reject(), and while checking_ is set
        // that would only stop the check and leave the box open.
        StopCheck();
    }
    QDialog::closeEvent(event);
}

}  // namespace rolmena
