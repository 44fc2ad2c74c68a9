/*
 * Publishes one member's saved listing to the calendar account chosen for it, with no window.
 * PublishListing checks in turn that the name gives a plain file name, that the listing file
 * exists and that an account is set, then loads the listing and catalogue. It then runs a
 * ListingPublisher inside a local event loop, which ends when the publisher settles or when a
 * single-shot timer fires. Problems the publisher reports are collected and joined into the
 * message. PublishFromCommandLine stands aside, with exit 0, while another copy holds the data
 * directory's lock.
 */
#include "app/publish_command.h"

#include <QEventLoop>
#include <QStringList>
#include <QTimeZone>
#include <QTimer>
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

// "2 minutos", "5 segundos".
QString Duration(int milliseconds) {
    // Rounds up to whole seconds: 120000 ms gives "2 minutos", 90000 ms gives "90 segundos", 1 ms
    // gives "1 segundo".
    const int seconds = (milliseconds + 999) / 1000;
    if (seconds % 60 == 0) {
        const int minutes = seconds / 60;
        return QString::number(minutes) + (minutes == 1 ? " minuto" : " minutos");
    }
    return QString::number(seconds) + (seconds == 1 ? " segundo" : " segundos");
}

QString Quoted(const std::filesystem::path& path) {
    // Goes through UTF-16 so that non-ASCII characters in the path reach the message intact.
    return QLatin1Char('"') + QString::fromStdU16String(path.u16string()) + QLatin1Char('"');
}

}  // namespace

PublishRun PublishListing(const QString& name, const std::filesystem::path& dataDirectory,
                          caldav::PasswordStore& passwords, const PublishLimits& limits) {
    const auto fail = [](const QString& reason) { return PublishRun{kFailed, reason}; };
    const QString noListing = QStringLiteral("Não há listagem de \"") + name +
                              QStringLiteral("\" em ") + Quoted(dataDirectory) + QLatin1Char('.');
    // A name with no win1252::FromUtf8 form, or one that is not a plain file name, gets the same
    // no-listing message as a missing file.
    const std::optional<std::string> owner = win1252::FromUtf8(name.toStdString());
    if (!owner || !IsPlainFileName(*owner)) {
        return fail(noListing);
    }
    const std::filesystem::path listingFile = ListingFile(dataDirectory, *owner);
    std::error_code error;
    // No file is no listing, not an empty one: the calendar is never emptied
    // because a file went missing.
    if (!std::filesystem::is_regular_file(listingFile, error)) {
        return fail(noListing);
    }
    const std::optional<caldav::PublishAccount> account = caldav::LoadPublishAccount(name);
    if (!account) {
        return fail(QStringLiteral("A listagem de \"") + name +
                    QStringLiteral("\" não é publicada em nenhum servidor: escolha um em "
                                   "\"Publicar num servidor de calendário...\", no menu "
                                   "Calendário do programa."));
    }

    const SystemClock clock;
    Listing listing;
    ChannelCatalogue channels;
    try {
        // Given the current time; its result is discarded, and only a FileError is turned into the
        // reason.
        static_cast<void>(LoadListing(listingFile, clock.Now(), listing));
    } catch (const FileError& failure) {
        return fail(QString::fromStdString(FileErrorText(failure)));
    }
    try {
        static_cast<void>(channels.Load(dataDirectory));
    } catch (const FileError&) {
        // Without the user's catalogue the built-in one names the channels.
    }

    caldav::ListingPublisher publisher({listing, channels.Items(), clock, *owner, dataDirectory,
                                        *account, passwords,
                                        QTimeZone::systemTimeZoneId().toStdString(),
                                        limits.request});
    QStringList problems;
    QEventLoop loop;
    QObject::connect(&publisher, &caldav::ListingPublisher::ProblemToTell,
                     [&problems](const QString& text) { problems.append(text); });
    // Captures account by reference, which lives in this function for as long as the publisher.
    QObject::connect(&publisher, &caldav::ListingPublisher::PasswordNeeded, [&] {
        problems.append(QStringLiteral("A senha de ") + account->user + QStringLiteral(" em ") +
                        account->server.toString() +
                        QStringLiteral(" não está no chaveiro da área de trabalho (Secret "
                                       "Service), e aqui ninguém pode escrevê-la."));
    });
    QObject::connect(&publisher, &caldav::ListingPublisher::SettledDown, &loop, &QEventLoop::quit);
    // However the server behaves, the command ends.
    bool timedOut = false;
    QTimer limit;
    limit.setSingleShot(true);
    QObject::connect(&limit, &QTimer::timeout, &loop, [&] {
        timedOut = true;
        loop.quit();
    });
    // Started before Start, so the limit also covers whatever Start does at once.
    limit.start(limits.wholeRunMs);
    publisher.Start();
    // When Start settles straight away, SettledDown has already been emitted and a loop entered
    // now would only end at the timeout.
    if (!publisher.Settled()) {
        loop.exec();
    }
    // Success needs the Published phase and no timeout.
    if (!timedOut && publisher.Phase() == caldav::PublishPhase::Published) {
        return {kDone, QString()};
    }
    if (timedOut) {
        const int waiting = publisher.WaitingCount();
        // The timeout reason goes first, e.g. with 3 changes waiting: "; 3 alterações por enviar".
        problems.prepend(
            QStringLiteral("A publicação foi interrompida depois de ") + Duration(limits.wholeRunMs) +
            QStringLiteral(": o servidor não terminou de responder") +
            (waiting == 0   ? QString()
             : waiting == 1 ? QStringLiteral("; 1 alteração por enviar")
                            : QStringLiteral("; ") + QString::number(waiting) +
                                  QStringLiteral(" alterações por enviar")) +
            QLatin1Char('.'));
    } else {
        problems.prepend(publisher.StatusText() + QLatin1Char('.'));
    }
    // Repeated texts are dropped, keeping the first of each.
    problems.removeDuplicates();
    return fail(problems.join(QLatin1Char('\n')));
}

int PublishFromCommandLine(const std::vector<std::string>& arguments) {
    // The bytes are decoded with the locale's 8-bit encoding; no argument gives an empty name.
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
        // Exit 0 although nothing was published, since the running copy publishes itself.
        return kDone;
    }
    caldav::KeyringPasswords keyring;
    const PublishRun run = PublishListing(name, dataDirectory, keyring);
    if (!run.message.isEmpty()) {
        std::fprintf(stderr, "%s\n", run.message.toUtf8().constData());
    }
    return run.exitCode;
}

}  // namespace rolmena
