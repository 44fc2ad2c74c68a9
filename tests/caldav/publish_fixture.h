#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <ctime>
#include <memory>
#include <ostream>

#include "caldav/listing_publisher.h"
#include "caldav/password_store.h"
#include "caldav/program_settings.h"
#include "caldav/trusted_certificates.h"
#include "calendar/ical_reading.h"
#include "core/calendar_export.h"
#include "core/channels.h"
#include "core/listing.h"
#include "core/win1252.h"
#include "ical/ics_writer.h"
#include "platform/testing/fixed_clock.h"
#include "platform/testing/scripted_dialogs.h"
#include "radicale_server.h"
#include "support/adding_entries.h"
#include "support/temp_dir.h"

// Readable Qt values in test failures.
inline void PrintTo(const QUrl& url, std::ostream* out) {
    *out << url.toString(QUrl::FullyEncoded).toStdString();
}
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"' << bytes.toStdString() << '"';
}

// What the publishing tests share: a Radicale server of their own with Ana's
// calendar on it and its certificate accepted, Ana's listing, a clock that
// stands still and a data directory of their own.
namespace rolmena::testing {

using namespace std::chrono_literals;

// A keyring that answers from memory, as a test sets it.
class MemoryPasswords : public caldav::PasswordStore {
  public:
    MemoryPasswords(caldav::KeyringState state, QString password)
        : state_(state), password_(std::move(password)) {}

    void Set(caldav::KeyringState state, QString password) {
        state_ = state;
        password_ = std::move(password);
    }
    int Reads() const { return reads_; }

    void Read(const caldav::PasswordKey&,
              std::function<void(const caldav::PasswordLookup&)> done) override {
        ++reads_;
        const caldav::PasswordLookup lookup{state_, password_};
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [done = std::move(done), lookup] { done(lookup); },
            Qt::QueuedConnection);
    }
    void Write(const caldav::PasswordKey&, const QString& password,
               std::function<void(bool)> done) override {
        const bool kept = state_ != caldav::KeyringState::NoKeyring;
        if (kept) {
            state_ = caldav::KeyringState::Found;
            password_ = password;
        }
        done(kept);
    }
    void Remove(const caldav::PasswordKey&, std::function<void()> done) override {
        state_ = caldav::KeyringState::Missing;
        done();
    }

  private:
    caldav::KeyringState state_;
    QString password_;
    int reads_ = 0;
};

// Seconds since the epoch of a wall-clock time in the local zone (Lisbon's
// while the tests run), as the system's own rules give them.
inline std::int64_t LocalToUtcSeconds(int year, int month, int day, int hour, int minute) {
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_isdst = -1;
    return std::int64_t(std::mktime(&local));
}

inline QString Utf8(const std::string& text) {
    return QString::fromStdString(text);
}

class PublishFixture : public ::testing::Test {
  protected:
    // Saturday 20 March 2027, a week before Lisbon moves its clocks an hour
    // on (28 March, 01:00 UTC).
    static constexpr DateTime kNow{2027y / 3 / 20, 10, 7};
    static constexpr const char* kCalendarPath = "/ana/rolmena-ana/";

    PublishFixture() {
        caldav::ProgramSettings().clear();
        caldav::RunPasswords::Forget({server_.Url(), QString::fromUtf8(kAna.name)});
        std::filesystem::create_directories(data_);
        for (const std::string& channel : DefaultChannelList()) {
            channels_.Insert(channel);
        }
    }
    ~PublishFixture() override {
        publisher_.reset();
        caldav::ProgramSettings().clear();
    }

    void SetUp() override {
        if (!server_.Available()) {
            GTEST_SKIP() << "SKIPPED: radicale or openssl is not installed";
        }
        ASSERT_TRUE(server_.Start()) << server_.Log().toStdString();
        ASSERT_TRUE(MakeCalendarWithCurl(server_, kAna, QString::fromLatin1(kCalendarPath),
                                         QStringLiteral("Rolmena - Ana")));
        caldav::TrustedCertificates::Accept(server_.Url(), server_.Fingerprint());
    }

    caldav::PublishAccount Account(
        const QString& calendarPath = QString::fromLatin1(kCalendarPath)) {
        return {server_.Url(), QString::fromUtf8(kAna.name), server_.Url(calendarPath)};
    }

    // A publisher for `listing`, started the way the agenda starts it.
    caldav::ListingPublisher& StartPublisher(Listing& listing,
                                             const caldav::PublishAccount& account) {
        publisher_.reset();
        publisher_ = std::make_unique<caldav::ListingPublisher>(caldav::ListingPublisher::Setup{
            listing, channels_, clock_, "Ana", data_, account, passwords_, "Europe/Lisbon"});
        publisher_->Start();
        return *publisher_;
    }
    caldav::ListingPublisher& StartPublisher() { return StartPublisher(listing_, Account()); }

    // Waits until the publisher has nothing in flight and nothing to try.
    bool Settle() {
        return QTest::qWaitFor([this] { return publisher_->Settled(); }, 90000);
    }

    struct Entry {
        int month, day, hour, minute, channel;
        const char* programme;  // UTF-8
        bool special = false;
    };
    void Add(const Entry& entry, Listing& listing) {
        const EntryRequest request{entry.month,
                                   entry.day,
                                   entry.hour,
                                   entry.minute,
                                   entry.channel,
                                   win1252::FromUtf8Literal(entry.programme),
                                   entry.special ? EntryKind::Special : EntryKind::Normal};
        // A day already past is next year's, as a user answering Yes says.
        ASSERT_TRUE(testing::AddAnsweringYes(listing, request, clock_.Now()));
    }
    void Add(const Entry& entry) { Add(entry, listing_); }

    // The row of the listing's entry on that day.
    std::size_t RowOn(int month, int day) const {
        for (std::size_t row = 0; row < listing_.Size(); ++row) {
            const KeyTime& time = listing_.Times()[row];
            if (time.keyMonth == month && time.day == day) {
                return row;
            }
        }
        ADD_FAILURE() << "no entry on " << day << "/" << month;
        return listing_.Size();
    }

    // The events the export writes for the listing, read back by libical.
    std::vector<ReadEvent> ExportedEvents(const Listing& listing) {
        return ReadICalendar(WriteICalendar(CalendarEvents("Ana", listing, channels_, clock_.Now()),
                                            {.timeZone = "Europe/Lisbon",
                                             .stamp = clock_.Now(),
                                             .name = "Rolmena - Ana"}))
            .events;
    }

    // Each event in the calendar that the server says falls in the range.
    std::map<std::string, ReadEvent> ServerEvents(const char* fromUtc, const char* toUtc) {
        std::map<std::string, ReadEvent> events;
        for (const StoredEvent& stored :
             EventsBetween(server_, kAna, QString::fromLatin1(kCalendarPath), fromUtc, toUtc)) {
            // XML carries the text's line ends as LF alone: CR LF again, as
            // the server keeps them.
            const ReadCalendar calendar =
                ReadICalendar(QString::fromStdString(stored.ics)
                                  .replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                  .replace(QStringLiteral("\n"), QStringLiteral("\r\n"))
                                  .toStdString());
            for (const std::string& problem : calendar.problems) {
                ADD_FAILURE() << stored.href.toStdString() << ": " << problem;
            }
            EXPECT_EQ(calendar.events.size(), 1u) << stored.href.toStdString();
            for (const ReadEvent& event : calendar.events) {
                // Each of ours at "<uid>.ics".
                const std::string own = std::string(kCalendarPath) +
                                        QUrl::toPercentEncoding(Utf8(event.uid)).toStdString() +
                                        ".ics";
                if (event.uid.ends_with("@rolmena")) {
                    EXPECT_EQ(stored.href.toStdString(), own);
                }
                events[event.uid] = event;
            }
        }
        return events;
    }

    // The calendar's resources by decoded path.
    std::map<QString, QByteArray> OnServer() {
        return Resources(server_, kAna, QString::fromLatin1(kCalendarPath));
    }

    QString PathOf(const std::string& uid) {
        return QString::fromLatin1(kCalendarPath) + Utf8(uid) + QStringLiteral(".ics");
    }

    TempDir temp_;
    RadicaleServer server_{temp_.Path() / "server"};
    std::filesystem::path data_ = temp_.Path() / "data";
    FixedClock clock_{kNow};
    Listing listing_;
    SortedTextList channels_;
    ScriptedDialogs dialogs_;
    MemoryPasswords passwords_{caldav::KeyringState::Found, QString::fromUtf8(kAna.password)};
    std::unique_ptr<caldav::ListingPublisher> publisher_;
};

}  // namespace rolmena::testing
