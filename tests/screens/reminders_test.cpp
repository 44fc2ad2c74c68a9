// Reminders of the open listing on the desktop, sent over a D-Bus session bus
// of the test's own to a notification server that records them, on a clock
// that the test moves on.

#include <QAction>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QSettings>
#include <QStandardPaths>
#include <QTest>

#include "core/listing.h"
#include "core/win1252.h"
#include "platform/qt/dbus_notifier.h"
#include "platform/qt/timer_alarm_clock.h"
#include "platform/testing/manual_alarm_clock.h"
#include "screens/notification_server.h"
#include "screens/program_icon.h"
#include "screens/screen_fixture.h"
#include "support/private_session_bus.h"

namespace rolmena::testing {
namespace {

const QString kApplicationId = QStringLiteral("org.rolmena.Rolmena");

class RemindersTest : public ScreenTest {
  protected:
    void SetUp() override {
        // Every test starts from a user who never touched the setting.
        QSettings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Rolmena"),
                  QStringLiteral("Rolmena"))
            .clear();
        bus_ = std::make_unique<PrivateSessionBus>(temp_.Path() / "bus");
        if (!bus_->Running()) {
            GTEST_SKIP() << "dbus-daemon could not be started";
        }
        client_ = bus_->Connect(QStringLiteral("rolmena-program"));
        ASSERT_TRUE(client_.isConnected());
        notifier_ = std::make_unique<DBusNotifier>(client_, kApplicationId, DrawProgramIcon(48));
    }
    void TearDown() override {
        StopProgram();
        notifier_.reset();
        server_.reset();
        QDBusConnection::disconnectFromBus(client_.name());
        if (serverConnection_) {
            QDBusConnection::disconnectFromBus(serverConnection_->name());
        }
    }

    void StartServer() {
        serverConnection_ = bus_->Connect(QStringLiteral("notification-server"));
        server_ = std::make_unique<NotificationServer>(*serverConnection_);
        ASSERT_TRUE(server_->Serving());
    }

    // Ana's listing with 14:30 "Consulta" (an appointment, special) and
    // 15:00 "Jornal" on channel 32, made in a run without reminders.
    void MakeAnasListing(bool withEntries = true) {
        OpenAgendaFor("Ana");
        if (withEntries) {
            AddEntry({12, 13, 14, 30, "Consulta", true});
            Bar("canais")->setValue(32);
            AddEntry({12, 13, 15, 0, "Jornal"});
        }
        Click(Button(agenda(), "sair"));
        StopProgram();
    }

    // A run of the program that reminds, opened on the person's listing.
    Agenda& OpenWithReminders(Notifier& notifier, const QString& name = QStringLiteral("Ana")) {
        StopProgram();
        flow_ = std::make_unique<ScreenFlow>(
            Services{dialogs_, clock_, printers_, DataDirectory(), &notifier, &alarms_});
        flow_->Start();
        Click(Button(registro(), "Command1"));
        SelectName(name);
        return Proceed();
    }
    Agenda& OpenWithReminders() { return OpenWithReminders(*notifier_); }

    QAction* RemindersItem() {
        auto* item = agenda()->findChild<QAction*>(QStringLiteral("Lembretes"));
        if (item == nullptr) {
            ADD_FAILURE() << "no menu item Lembretes";
            throw std::runtime_error("missing menu item");
        }
        return item;
    }

    void MoveTo(int hour, int minute) { alarms_.MoveTo(At(2026y / 12 / 13, hour, minute)); }

    // What has reached the server since the last look, as "summary | body".
    // The answer to a call sent after the program's notifications comes only
    // once the server has handled them.
    std::vector<std::string> Arrived() {
        // Until the server has said whether it reads markup, nothing is sent.
        EXPECT_TRUE(QTest::qWaitFor([this] { return !notifier_->Waiting(); }, 30000));
        if (server_) {
            EXPECT_TRUE(WaitForAnswer(client_.asyncCall(
                QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
                                               QStringLiteral("/org/freedesktop/Notifications"),
                                               QStringLiteral("org.freedesktop.Notifications"),
                                               QStringLiteral("GetServerInformation")))));
        } else {
            // No server: the bus has routed (and refused) all that came before.
            EXPECT_TRUE(WaitForAnswer(client_.asyncCall(QDBusMessage::createMethodCall(
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")))));
            return {};
        }
        std::vector<std::string> texts;
        const auto& received = server_->Notifications();
        for (; seen_ < received.size(); ++seen_) {
            QString body = received[seen_].body;
            body.replace(QLatin1Char('\n'), QLatin1Char('/'));
            texts.push_back((received[seen_].summary + QStringLiteral(" | ") + body).toStdString());
        }
        return texts;
    }

    std::unique_ptr<PrivateSessionBus> bus_;
    QDBusConnection client_{QString()};
    std::optional<QDBusConnection> serverConnection_;
    std::unique_ptr<DBusNotifier> notifier_;
    std::unique_ptr<NotificationServer> server_;
    std::size_t seen_ = 0;
    ManualAlarmClock alarms_{clock_};  // on the fixture's clock, Sunday 13 December 14:07
};

using Texts = std::vector<std::string>;

TEST_F(RemindersTest, AnOpenListingRemindsTenMinutesBeforeEachEntryAndAtItsTime) {
    MakeAnasListing();
    StartServer();
    OpenWithReminders();

    EXPECT_EQ(Arrived(), Texts{});
    MoveTo(14, 19);
    EXPECT_EQ(Arrived(), Texts{});
    MoveTo(14, 20);
    EXPECT_EQ(Arrived(), Texts{"14:30 CONSULTA | Daqui a 10 minutos/Compromissos"});
    // What the server was told besides: who sends it, and that a special
    // entry is urgent.
    const NotificationServer::Received& consulta = server_->Notifications().back();
    EXPECT_EQ(consulta.appName, "Rolmena");
    EXPECT_EQ(consulta.appIcon, kApplicationId);
    EXPECT_EQ(consulta.hints.value(QStringLiteral("desktop-entry")).toString(), kApplicationId);
    EXPECT_EQ(consulta.hints.value(QStringLiteral("urgency")).toInt(), 2);
    EXPECT_EQ(consulta.expireTimeout, -1);
    // The picture itself, for a server that finds no icon by that name: 48
    // pixels square, rows of R, G, B and A bytes.
    const QDBusArgument image =
        consulta.hints.value(QStringLiteral("image-data")).value<QDBusArgument>();
    EXPECT_EQ(image.currentSignature(), QStringLiteral("(iiibiiay)"));
    int width = 0, height = 0, rowstride = 0, bitsPerSample = 0, channels = 0;
    bool hasAlpha = false;
    QByteArray pixels;
    image.beginStructure();
    image >> width >> height >> rowstride >> hasAlpha >> bitsPerSample >> channels >> pixels;
    image.endStructure();
    EXPECT_EQ(width, 48);
    EXPECT_EQ(height, 48);
    EXPECT_EQ(rowstride, 48 * 4);
    EXPECT_TRUE(hasAlpha);
    EXPECT_EQ(bitsPerSample, 8);
    EXPECT_EQ(channels, 4);
    ASSERT_EQ(pixels.size(), rowstride * height);
    const auto pixel = [&](int x, int y) {
        const auto* p = reinterpret_cast<const uchar*>(pixels.constData()) + y * rowstride + x * 4;
        return std::vector<int>{p[0], p[1], p[2], p[3]};
    };
    EXPECT_EQ(pixel(0, 47), (std::vector<int>{0, 0, 0, 0}));         // the transparent ground
    EXPECT_EQ(pixel(20, 30), (std::vector<int>{0, 0, 128, 255}));    // the navy screen
    EXPECT_EQ(pixel(40, 21), (std::vector<int>{255, 255, 0, 255}));  // the yellow knob

    MoveTo(14, 29);
    EXPECT_EQ(Arrived(), Texts{});
    MoveTo(14, 30);
    EXPECT_EQ(Arrived(), Texts{"14:30 CONSULTA | Agora/Compromissos"});
    MoveTo(14, 50);
    EXPECT_EQ(Arrived(), Texts{"15:00 Jornal | Daqui a 10 minutos/Canal 32 - DCY - Discovery"});
    EXPECT_EQ(server_->Notifications().back().hints.value(QStringLiteral("urgency")).toInt(), 1);
    MoveTo(15, 0);
    EXPECT_EQ(Arrived(), Texts{"15:00 Jornal | Agora/Canal 32 - DCY - Discovery"});
    // The entries stay listed until the listing is opened again, and are not
    // reminded of again.
    EXPECT_EQ(alarms_.SetFor(), std::nullopt);
    MoveTo(18, 0);
    EXPECT_EQ(Arrived(), Texts{});
    EXPECT_EQ(ListingLines().size(), 2);
}

// The program's own notifier reaches the session bus only when a reminder
// goes out, so that starting the program never waits for a bus.
TEST_F(RemindersTest, TheSessionBusIsReachedOnlyWhenAReminderGoesOut) {
    MakeAnasListing();
    StartServer();
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus_->Address().toUtf8());
    const auto connections = [this] {
        const QStringList names = client_.interface()->registeredServiceNames().value();
        return std::count_if(names.begin(), names.end(),
                             [](const QString& name) { return name.startsWith(QLatin1Char(':')); });
    };
    const auto before = connections();

    DBusNotifier sessionNotifier(kApplicationId);
    OpenWithReminders(sessionNotifier);
    EXPECT_EQ(connections(), before);

    MoveTo(14, 20);
    // Sent over a connection of its own, the reminder may come after the
    // fixture's own calls: wait for it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !server_->Notifications().empty(); }, 10000));
    EXPECT_EQ(Arrived(), Texts{"14:30 CONSULTA | Daqui a 10 minutos/Compromissos"});
    EXPECT_EQ(connections(), before + 1);
    StopProgram();
}

// A listing opened after an entry's early moment reminds only at its time.
// The machine slept through both moments of both entries: the one whose time
// came within the reminder's ten minutes is reminded once, of its time; the
// one that came earlier is reported missed.
TEST_F(RemindersTest, WhatPassedWhileAsleepIsRemindedOnce) {
    MakeAnasListing();
    StartServer();
    clock_.Set(At(2026y / 12 / 13, 14, 25));
    OpenWithReminders();
    EXPECT_EQ(Arrived(), Texts{});
    MoveTo(15, 3);
    EXPECT_EQ(Arrived(), (Texts{"1 programa perdido | 14:30 CONSULTA",
                                "15:00 Jornal | Agora/Canal 32 - DCY - Discovery"}));
    MoveTo(15, 30);
    EXPECT_EQ(Arrived(), Texts{});
}

TEST_F(RemindersTest, EntriesAddedOrDeletedWhileOpenAreRemindedOrForgottenAtOnce) {
    MakeAnasListing(false);
    StartServer();
    OpenWithReminders();
    AddEntry({12, 13, 14, 30, "Consulta", true});
    Bar("canais")->setValue(32);
    AddEntry({12, 13, 15, 0, "Jornal"});
    EXPECT_EQ(alarms_.SetFor(), At(2026y / 12 / 13, 14, 20));

    // "Consulta" goes before its first reminder.
    ClickItem(Control<QAbstractItemView>(agenda(), "listagem"), 0);
    Click(Button(agenda(), "Apagar"));
    ASSERT_EQ(ListingLines().size(), 1);
    EXPECT_EQ(alarms_.SetFor(), At(2026y / 12 / 13, 14, 50));
    MoveTo(14, 30);
    EXPECT_EQ(Arrived(), Texts{});

    // Added five minutes before its time: only its time is left to remind of.
    MoveTo(14, 40);
    AddEntry({12, 13, 14, 45, "Curta"});
    EXPECT_EQ(alarms_.SetFor(), At(2026y / 12 / 13, 14, 45));
    MoveTo(14, 45);
    EXPECT_EQ(Arrived(), Texts{"14:45 Curta | Agora/Canal 32 - DCY - Discovery"});
    MoveTo(14, 50);
    EXPECT_EQ(Arrived(), Texts{"15:00 Jornal | Daqui a 10 minutos/Canal 32 - DCY - Discovery"});

    // "Voltar" closes the listing: nothing more is reminded of.
    Click(Button(agenda(), "voltar"));
    SettleDeletions();
    EXPECT_EQ(alarms_.SetFor(), std::nullopt);
    MoveTo(15, 0);
    EXPECT_EQ(Arrived(), Texts{});
}

TEST_F(RemindersTest, TurnedOffInTheMenuTheyStayOffInTheNextRun) {
    MakeAnasListing();
    StartServer();
    OpenWithReminders();
    EXPECT_TRUE(RemindersItem()->isCheckable());
    EXPECT_TRUE(RemindersItem()->isChecked());

    RemindersItem()->trigger();
    EXPECT_FALSE(RemindersItem()->isChecked());
    MoveTo(14, 20);
    EXPECT_EQ(Arrived(), Texts{});

    // Remembered in the user's settings, which the tests keep in a folder of
    // their own.
    const QString settingsFile =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
        QStringLiteral("/Rolmena/Rolmena.conf");
    EXPECT_TRUE(QFile::exists(settingsFile)) << settingsFile.toStdString();

    OpenWithReminders();
    EXPECT_FALSE(RemindersItem()->isChecked());
    MoveTo(14, 30);
    EXPECT_EQ(Arrived(), Texts{});

    // On again: what is still to come is reminded of.
    MoveTo(14, 31);
    RemindersItem()->trigger();
    EXPECT_TRUE(RemindersItem()->isChecked());
    MoveTo(14, 50);
    EXPECT_EQ(Arrived(), Texts{"15:00 Jornal | Daqui a 10 minutos/Canal 32 - DCY - Discovery"});
    OpenWithReminders();
    EXPECT_TRUE(RemindersItem()->isChecked());
}

// No notification service on the bus, or no bus at all: nothing is shown,
// nothing fails, and the listing works as ever.
TEST_F(RemindersTest, WithoutANotificationServiceNothingFails) {
    MakeAnasListing();
    OpenWithReminders();
    MoveTo(14, 20);
    MoveTo(14, 30);
    EXPECT_EQ(Arrived(), Texts{});
    EXPECT_TRUE(dialogs_.Shown().empty());

    // A service that starts later gets what comes from then on.
    StartServer();
    MoveTo(14, 50);
    EXPECT_EQ(Arrived(), Texts{"15:00 Jornal | Daqui a 10 minutos/Canal 32 - DCY - Discovery"});

    const QString noBus = QStringLiteral("rolmena-no-bus");
    DBusNotifier unconnected(QDBusConnection::connectToBus(
        QStringLiteral("unix:path=") + QString::fromStdString((temp_.Path() / "none").string()),
        noBus));
    clock_.Set(At(2026y / 12 / 13, 14, 7));
    OpenWithReminders(unconnected);
    MoveTo(14, 20);
    MoveTo(15, 0);
    AddEntry({12, 13, 16, 0, "Depois"});
    EXPECT_EQ(ListingLines().size(), 3);
    EXPECT_TRUE(dialogs_.Shown().empty());
    StopProgram();
    QDBusConnection::disconnectFromBus(noBus);
}

// An entry every five minutes, and the computer wakes twelve hours later:
// five notifications, not 145.
TEST_F(RemindersTest, AComputerWakingFromANightsSleepSaysWhatItMissedOnce) {
    Listing listing;
    for (int i = 1; i <= 300; ++i) {
        const DateTime start = FromLocalMinute(ToLocalMinute(clock_.Now()) + 3min + i * 5min);
        ASSERT_EQ(listing.Add({.month = int(unsigned(start.date.month())),
                               .day = int(unsigned(start.date.day())),
                               .hour = start.hour,
                               .minute = start.minute,
                               .channel = 32,
                               .programme = "Programa " + std::to_string(i)},
                              clock_.Now(), dialogs_),
                  AddResult::Added);
    }
    std::vector<std::string> lines;
    for (const std::string& line : listing.Lines()) {
        lines.push_back(win1252::ToUtf8(line));
    }
    WriteDataFile("Rolmena.lst", {"Ana"});
    WriteDataFile("Ana.pgl", lines);
    StartServer();
    OpenWithReminders();
    ASSERT_EQ(ListingLines().size(), 300);

    alarms_.MoveTo(At(2026y / 12 / 14, 2, 7));
    EXPECT_EQ(Arrived(),
              (Texts{"141 programas perdidos | Dom 14:15 Programa 1/Dom 14:20 Programa "
                     "2/Dom 14:25 Programa 3/e mais 138",
                     "02:00 Programa 142 | Agora/Canal 32 - DCY - Discovery",
                     "02:05 Programa 143 | Agora/Canal 32 - DCY - Discovery",
                     "02:10 Programa 144 | Daqui a 10 minutos/Canal 32 - DCY - Discovery",
                     "02:15 Programa 145 | Daqui a 10 minutos/Canal 32 - DCY - Discovery"}));
    // And on as ever.
    alarms_.MoveTo(At(2026y / 12 / 14, 2, 10));
    EXPECT_EQ(Arrived(),
              (Texts{"02:10 Programa 144 | Agora/Canal 32 - DCY - Discovery",
                     "02:20 Programa 146 | Daqui a 10 minutos/Canal 32 - DCY - Discovery"}));
}

// Programme and channel names reach a server that reads markup as the text
// they are: the summary is plain text to every server, the body is escaped.
// A server that reads no markup gets the body as it is.
TEST_F(RemindersTest, TagsInNamesReachTheServerAsText) {
    WriteDataFile("Canais.lst", {"000 - Compromissos", "032 - <b>Dois</b> & <i>Um</i>"});
    OpenAgendaFor("Ana");
    Bar("canais")->setValue(32);
    AddEntry({12, 13, 14, 30, "<b>x</b>"});
    AddEntry({12, 13, 14, 35, "<a href=http://e/>x</a>"});
    AddEntry({12, 13, 14, 40, "<img src=/etc/passwd>"});
    Click(Button(agenda(), "sair"));
    StartServer();
    OpenWithReminders();

    MoveTo(14, 20);
    EXPECT_EQ(Arrived(), Texts{"14:30 <b>x</b> | Daqui a 10 minutos/Canal 32 - "
                               "&lt;b&gt;Dois&lt;/b&gt; &amp; &lt;i&gt;Um&lt;/i&gt;"});
    // They pass while the computer sleeps: their names go in the body.
    MoveTo(15, 0);
    EXPECT_EQ(Arrived(), Texts{"3 programas perdidos | 14:30 &lt;b&gt;x&lt;/b&gt;/"
                               "14:35 &lt;a href=http://e/&gt;x&lt;/a&gt;/"
                               "14:40 &lt;img src=/etc/passwd&gt;"});

    // A server that reads no markup, in a new run.
    StopProgram();
    server_.reset();
    QDBusConnection::disconnectFromBus(serverConnection_->name());
    StartServer();
    server_->SetCapabilities({QStringLiteral("body")});
    seen_ = 0;
    notifier_ = std::make_unique<DBusNotifier>(client_, kApplicationId);
    clock_.Set(At(2026y / 12 / 13, 14, 7));
    OpenWithReminders();
    MoveTo(14, 20);
    EXPECT_EQ(Arrived(),
              Texts{"14:30 <b>x</b> | Daqui a 10 minutos/Canal 32 - <b>Dois</b> & <i>Um</i>"});
}

// The running program's alarm clock rings from the event loop, never inside
// the call that sets it, may be set again from its ring, and rings no more
// once stopped.
TEST(TimerAlarmClockTest, RingsFromTheEventLoopUnlessStopped) {
    TimerAlarmClock alarms;
    const std::chrono::sys_seconds past{std::chrono::sys_days{2020y / 1 / 1}};
    int rings = 0;
    std::function<void()> ring = [&] {
        if (++rings == 1) {
            alarms.RingAt(past, ring);
        }
    };
    alarms.RingAt(past, ring);
    EXPECT_EQ(rings, 0);
    EXPECT_TRUE(QTest::qWaitFor([&rings] { return rings == 2; }, 10000));

    alarms.RingAt(past, ring);
    alarms.Stop();
    QCoreApplication::processEvents();
    EXPECT_EQ(rings, 2);
}

}  // namespace
}  // namespace rolmena::testing
