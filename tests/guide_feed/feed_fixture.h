#pragma once

#include <QProcess>
#include <QTest>
#include <QUrl>
#include <chrono>
#include <cstdio>
#include <functional>
#include <ostream>
#include <string>

#include "guide_feed/guide_feed.h"

// Texts as text in the tests' messages. Every test source that compares
// texts includes this header, so that they all print them alike.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace rolmena::testing {

// An XMLTV guide of two channels with `programmes` half-hour programmes from
// 13/12/2026 20:00 UTC, each titled "<title> <number>".
inline std::string GuideXml(int programmes, const std::string& title = "Telejornal") {
    using namespace std::chrono;
    const auto stamp = [](sys_seconds at) {
        const auto day = floor<days>(at);
        const year_month_day date{day};
        const hh_mm_ss time{at - day};
        char text[32];
        std::snprintf(text, sizeof text, "%04d%02u%02u%02d%02d00 +0000", int(date.year()),
                      unsigned(date.month()), unsigned(date.day()), int(time.hours().count()),
                      int(time.minutes().count()));
        return std::string(text);
    };
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n"
        "<channel id=\"rtp1.pt\"><display-name>RTP 1</display-name></channel>\n"
        "<channel id=\"sic.pt\"><display-name>SIC</display-name></channel>\n";
    const sys_seconds first = sys_days{2026y / 12 / 13} + 20h;
    for (int at = 0; at < programmes; ++at) {
        const sys_seconds start = first + minutes(30) * (at / 2);
        xml += "<programme start=\"" + stamp(start) + "\" stop=\"" + stamp(start + 30min) +
               "\" channel=\"" + (at % 2 == 0 ? "rtp1.pt" : "sic.pt") + "\"><title lang=\"pt\">" +
               title + " " + std::to_string(at) +
               "</title><desc lang=\"pt\">As notícias do dia, com o tempo e o desporto."
               "</desc></programme>\n";
    }
    return xml + "</tv>\n";
}

inline std::size_t ProgrammesShown(const GuideFeed& feed) {
    return feed.Look().Guide().ProgrammeCount();
}

// A web server of the test's own that answers every request one way, the
// way it was last told (odd_server.py: a guide, a cut guide, a drip, an
// endless guide...), in a process of its own, stopped by its process id.
class OddServer {
  public:
    OddServer() = default;
    OddServer(const OddServer&) = delete;
    OddServer& operator=(const OddServer&) = delete;
    ~OddServer() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    bool Start(const QString& way) {
        process_.start(QStringLiteral("python3"), {QStringLiteral(ROLMENA_ODD_SERVER)});
        if (!process_.waitForStarted(30000)) {
            return false;
        }
        const QByteArray port = NextLine();
        port_ = port.startsWith("port ") ? port.mid(5).toUShort() : 0;
        return port_ != 0 && Answer(way);
    }
    // Answers every request from now on this way.
    bool Answer(const QString& way) {
        process_.write(way.toUtf8() + '\n');
        while (true) {
            const QByteArray line = NextLine();
            if (line.isEmpty()) {
                return false;
            }
            if (line.startsWith("way ")) {
                return line.mid(4) == way.toUtf8();
            }
            ends_.append(line);
        }
    }
    QUrl Url() const { return QUrl(QStringLiteral("http://127.0.0.1:%1/epg/guia.xml").arg(port_)); }
    // Waits, without running the event loop, for the next request's end, and
    // tells it: "sent 1048576 closed" (the client closed the connection) or
    // "sent 1048576 finished" (all was sent).
    QByteArray NextEnd() {
        if (!ends_.isEmpty()) {
            return ends_.takeFirst();
        }
        QByteArray line;
        do {
            line = NextLine();
        } while (line.startsWith("way "));
        return line;
    }

  private:
    QByteArray NextLine() {
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead(120000)) {
                return {};
            }
        }
        return process_.readLine().trimmed();
    }

    QProcess process_;
    quint16 port_ = 0;
    QList<QByteArray> ends_;
};

// Runs the event loop until the condition holds, for at most 30 seconds.
inline bool WaitUntil(const std::function<bool()>& condition) {
    return QTest::qWaitFor(condition, 30000);
}

}  // namespace rolmena::testing
