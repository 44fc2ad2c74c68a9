#include "screens/guide_channels_box.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "screens/guide_channels.h"
#include "screens/look.h"
#include "screens/program_icon.h"

namespace rolmena {

namespace {

constexpr int kIdRole = Qt::UserRole;

QString Utf8(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

}  // namespace

GuideChannelsBox::GuideChannelsBox(Dialogs& dialogs, GuideChannels& channels,
                                   std::vector<guide::Channel> guideChannels, QWidget* parent)
    : QDialog(parent),
      dialogs_(dialogs),
      channels_(channels),
      guideChannels_(std::move(guideChannels)) {
    setObjectName(QStringLiteral("CanaisDoGuia"));
    setWindowTitle(QStringLiteral("Canais do guia"));
    setWindowIcon(ProgramIcon());
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(look::DialogFont());

    auto* intro = new QLabel(
        QStringLiteral("Os canais do guia que você disse qual canal do catálogo são. Mude uma "
                       "resposta, ou esqueça-a para que o canal seja reconhecido pelo nome, ou "
                       "perguntado, outra vez."),
        this);
    intro->setWordWrap(true);

    auto* heading = new QLabel(QStringLiteral("&Respostas"), this);
    answers_ = new QTreeWidget(this);
    answers_->setObjectName(QStringLiteral("Respostas"));
    answers_->setAccessibleName(QStringLiteral("Respostas sobre os canais do guia"));
    answers_->setColumnCount(2);
    answers_->setHeaderLabels(
        {QStringLiteral("Canal do guia"), QStringLiteral("Canal do catálogo")});
    answers_->setRootIsDecorated(false);
    answers_->setAllColumnsShowFocus(true);
    answers_->header()->setSectionResizeMode(QHeaderView::Stretch);
    answers_->setMinimumSize(look::Pixels(6000), look::Pixels(2400));
    heading->setBuddy(answers_);

    change_ = new QPushButton(QStringLiteral("&Mudar..."), this);
    change_->setObjectName(QStringLiteral("Mudar"));
    change_->setAccessibleDescription(
        QStringLiteral("Escolher outro canal do catálogo para o canal do guia marcado"));
    forget_ = new QPushButton(QStringLiteral("&Esquecer"), this);
    forget_->setObjectName(QStringLiteral("Esquecer"));
    forget_->setAccessibleDescription(
        QStringLiteral("Esquecer a resposta sobre o canal do guia marcado"));
    auto* close = new QPushButton(QStringLiteral("&Fechar"), this);
    close->setObjectName(QStringLiteral("FecharCanais"));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(change_);
    buttons->addWidget(forget_);
    buttons->addStretch();
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(heading);
    layout->addWidget(answers_, 1);
    layout->addLayout(buttons);

    connect(answers_, &QTreeWidget::currentItemChanged, this, &GuideChannelsBox::FollowChoice);
    connect(change_, &QPushButton::clicked, this, &GuideChannelsBox::Change);
    connect(forget_, &QPushButton::clicked, this, &GuideChannelsBox::ForgetAnswer);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(&channels_, &GuideChannels::Changed, this, &GuideChannelsBox::Fill);
    Fill();
}

void GuideChannelsBox::Fill() {
    const std::string chosen = ChosenId();
    answers_->clear();
    for (const GuideChannels::KeptAnswer& answer : channels_.Answers()) {
        const auto channel =
            std::find_if(guideChannels_.begin(), guideChannels_.end(),
                         [&](const guide::Channel& known) { return known.id == answer.channelId; });
        QString name = Utf8(answer.channelId);
        if (channel != guideChannels_.end() && channel->Name() != answer.channelId) {
            name = Utf8(channel->Name()) + QStringLiteral(" (") + name + QLatin1Char(')');
        }
        const std::optional<std::string> item = channels_.CatalogueItem(answer.number);
        auto* row = new QTreeWidgetItem(
            answers_, {name, item ? Utf8(*item)
                                  : QStringLiteral("%1 (não está mais no catálogo)")
                                        .arg(answer.number, 3, 10, QLatin1Char('0'))});
        row->setData(0, kIdRole, QString::fromStdString(answer.channelId));
        if (answer.channelId == chosen) {
            answers_->setCurrentItem(row);
        }
    }
    FollowChoice();
}

std::string GuideChannelsBox::ChosenId() const {
    const QTreeWidgetItem* row = answers_->currentItem();
    return row ? row->data(0, kIdRole).toString().toStdString() : std::string();
}

void GuideChannelsBox::FollowChoice() {
    const bool chosen = answers_->currentItem() != nullptr;
    change_->setEnabled(chosen);
    forget_->setEnabled(chosen);
}

void GuideChannelsBox::Change() {
    const std::string id = ChosenId();
    if (id.empty()) {
        return;
    }
    std::optional<int> answered;
    for (const GuideChannels::KeptAnswer& answer : channels_.Answers()) {
        if (answer.channelId == id) {
            answered = answer.number;
        }
    }
    const std::vector<GuideChannels::CatalogueChoice> choices = channels_.CatalogueChoices();
    std::vector<std::string> rows;
    std::size_t current = 0;
    for (const GuideChannels::CatalogueChoice& choice : choices) {
        if (answered == choice.number) {
            current = rows.size();
        }
        rows.push_back(choice.item);
    }
    const std::optional<std::size_t> picked = dialogs_.ChooseFromList(
        "Qual canal do catálogo é \"" + answers_->currentItem()->text(0).toStdString() + "\"?",
        "Canais do guia", rows, current);
    if (picked && *picked < choices.size()) {
        channels_.Answer(id, choices[*picked].number);
    }
}

void GuideChannelsBox::ForgetAnswer() {
    const std::string id = ChosenId();
    if (!id.empty()) {
        channels_.Forget(id);
    }
}

}  // namespace rolmena
