#include "app/publish_command.h"

#include <QEventLoop>
#include <QStringList>
#include <QTimeZone>
#include <cstdio>

#include "caldav/listing_publisher.h"
#include "caldav/password_store.h"
#include "caldav/publish_account.h"
#include "core/channel_catalogue.h"
#include "core/data_files.h"
#include "core/file_error.h"
#include "core/file_error_text.h"
#include "core/listing_file.h"
#include "core/win1252.h"
#include "platform/qt/data_directory.h"
#include "platform/qt/instance_lock.h"
#include "platform/qt/system_clock.h"

namespace rolmena {

namespace {

constexpr int kDone = 0;
constexpr int kFailed = 1;

int Fail(const QString& reason) {
    std::fprintf(stderr, "%s\n", reason.toUtf8().constData());
    return kFailed;
}

QString Quoted(const std::filesystem::path& path) {
    return QLatin1Char('"') + QString::fromStdU16String(path.u16string()) + QLatin1Char('"');
}

}  // namespace

int PublishFromCommandLine(const std::vector<std::string>& arguments) {
    const QString name =
        arguments.empty() ? QString() : QString::fromLocal8Bit(arguments.front().c_str());
    const std::filesystem::path dataDirectory = DefaultDataDirectory();
    // Two writers would share the member's list of changes waiting: while the
    // program is open, publishing is its own.
    const InstanceLock lock(dataDirectory);
    if (lock.GetState() == InstanceLock::State::HeldByAnotherCopy) {
        std::fprintf(stderr, "%s\n",
                     "O Rolmena está aberto nesta conta e publica ele mesmo a listagem aberta; "
                     "nada foi feito.");
        return kDone;
    }
    const QString noListing = QStringLiteral("Não há listagem de \"") + name +
                              QStringLiteral("\" em ") + Quoted(dataDirectory) + QLatin1Char('.');
    const std::optional<std::string> owner = win1252::FromUtf8(name.toStdString());
    if (!owner || !IsPlainFileName(*owner)) {
        return Fail(noListing);
    }
    const std::filesystem::path listingFile = ListingFile(dataDirectory, *owner);
    std::error_code error;
    // No file is no listing, not an empty one: the calendar is never emptied
    // because a file went missing.
    if (!std::filesystem::is_regular_file(listingFile, error)) {
        return Fail(noListing);
    }
    const std::optional<caldav::PublishAccount> account = caldav::LoadPublishAccount(name);
    if (!account) {
        return Fail(QStringLiteral("A listagem de \"") + name +
                    QStringLiteral("\" não é publicada em nenhum servidor: escolha um em "
                                   "\"Publicar num servidor de calendário...\", no menu "
                                   "Calendário do programa."));
    }

    const SystemClock clock;
    Listing listing;
    ChannelCatalogue channels;
    try {
        static_cast<void>(LoadListing(listingFile, clock.Now(), listing));
    } catch (const FileError& failure) {
        return Fail(QString::fromStdString(FileErrorText(failure)));
    }
    try {
        static_cast<void>(channels.Load(dataDirectory));
    } catch (const FileError&) {
        // Without the user's catalogue the built-in one names the channels.
    }

    caldav::KeyringPasswords keyring;
    caldav::ListingPublisher publisher({listing, channels.Items(), clock, *owner, dataDirectory,
                                        *account, keyring,
                                        QTimeZone::systemTimeZoneId().toStdString()});
    QStringList problems;
    QEventLoop loop;
    QObject::connect(&publisher, &caldav::ListingPublisher::ProblemToTell,
                     [&problems](const QString& text) { problems.append(text); });
    QObject::connect(&publisher, &caldav::ListingPublisher::PasswordNeeded, [&] {
        problems.append(QStringLiteral("A senha de ") + account->user + QStringLiteral(" em ") +
                        account->server.toString() +
                        QStringLiteral(" não está no chaveiro da área de trabalho (Secret "
                                       "Service), e aqui ninguém pode escrevê-la."));
    });
    QObject::connect(&publisher, &caldav::ListingPublisher::SettledDown, &loop, &QEventLoop::quit);
    publisher.Start();
    if (!publisher.Settled()) {
        loop.exec();
    }
    if (publisher.Phase() == caldav::PublishPhase::Published) {
        return kDone;
    }
    problems.prepend(publisher.StatusText() + QLatin1Char('.'));
    problems.removeDuplicates();
    return Fail(problems.join(QLatin1Char('\n')));
}

}  // namespace rolmena
