// Setting up a grabber through XMLTV's configuration protocol, against a
// stand-in grabber that speaks it (grabbers/speaks_configure_api.py).
#include "guide_feed/grabber_setup.h"

#include <gtest/gtest.h>
#include <QSignalSpy>

#include <filesystem>
#include <sstream>

#include "feed_fixture.h"
#include "support/temp_dir.h"

namespace rolmena::testing {
namespace {

using Kind = GrabberQuestion::Kind;

// ParseGrabberStage takes the stage's name from its second argument, not from the XML, and reads
// nextstage's stage attribute as nextStage. The expectations fix how a label is chosen. An English
// title wins over a Swedish one. A Portuguese option text wins over an English one. A lone German
// text is taken as it is. An option with no text is labelled by its own value.
TEST(GrabberStageTest, ReadsTheQuestionsInTheBestLanguageGiven) {
    // The unknown element must be dropped without failing the parse, which is why only two
    // questions come back. The description's inner run of spaces and newline, and its ends, must
    // collapse to "Your login.".
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<xmltvconfiguration grabber="tv_grab_x">
  <string id="user" default="eu"><title lang="sv">Användare</title><title lang="en">User</title>
    <description lang="en">  Your
      login. </description></string>
  <selectmany id="channel" default="a;c">
    <option value="a"><text lang="en">A one</text><text lang="pt">Um</text></option>
    <option value="b"/>
    <option value="c"><text lang="de">C drei</text></option>
  </selectmany>
  <unknown id="z"><title>?</title></unknown>
  <nextstage stage="end"/>
</xmltvconfiguration>)";
    QString error;
    const std::optional<GrabberStage> stage = ParseGrabberStage(xml, "start", &error);
    // The streamed error text is built only when the assertion fails, so it shows the parser's
    // reason just when no stage came back.
    ASSERT_TRUE(stage.has_value()) << error.toStdString();
    EXPECT_EQ(stage->name, "start");
    EXPECT_EQ(stage->nextStage, "end");
    ASSERT_EQ(stage->questions.size(), 2);
    EXPECT_EQ(stage->questions[0].kind, Kind::String);
    EXPECT_EQ(stage->questions[0].title, "User");
    EXPECT_EQ(stage->questions[0].description, "Your login.");
    EXPECT_EQ(stage->questions[0].defaultValue, "eu");
    EXPECT_EQ(stage->questions[1].kind, Kind::SelectMany);
    // A question with no title falls back to its id.
    EXPECT_EQ(stage->questions[1].title, "channel");
    EXPECT_EQ(stage->questions[1].choices,
              (QList<GrabberQuestion::Choice>{{"a", "Um"}, {"b", "b"}, {"c", "C drei"}}));

    // Defaults where nothing is answered; the choices left out, with "!".
    EXPECT_EQ(GrabberConfigLines(*stage, {}),
              QByteArray("user=eu\nchannel=a\nchannel!b\nchannel=c\n"));
    // The newline inside the answer comes out as a space, so an answer cannot add a line of its
    // own to the configuration. Naming only b turns a and c, both selected by default, into "!"
    // lines.
    EXPECT_EQ(GrabberConfigLines(*stage, {{"user", {"ana\nchannel=z"}}, {"channel", {"b"}}}),
              QByteArray("user=ana channel=z\nchannel!a\nchannel=b\nchannel!c\n"));
    // A single answer outside the choices, here x, makes the whole result empty even though a is
    // valid.
    EXPECT_EQ(GrabberConfigLines(*stage, {{"channel", {"a", "x"}}}), std::nullopt);

    // Each broken input must give no stage and exactly the error text listed. The empty input's
    // text is in English, unlike the parser's own messages.
    const struct {
        const char* xml;
        const char* error;
    } broken[] = {
        {"<xmltvconfiguration><string id=\"a\"/></xmltvconfiguration>",
         "não diz qual é a etapa seguinte"},
        {"<tv/>", "não há <xmltvconfiguration>"},
        {"<xmltvconfiguration><string/><nextstage stage=\"end\"/></xmltvconfiguration>",
         "uma pergunta não tem id"},
        {"", "Premature end of document."},
    };
    for (const auto& c : broken) {
        QString why;
        EXPECT_FALSE(ParseGrabberStage(c.xml, "start", &why).has_value()) << c.xml;
        EXPECT_EQ(why, QString::fromUtf8(c.error)) << c.xml;
    }
}

// Each test gets a fresh temporary folder holding bin for the grabbers and xmltv for the
// configuration. The configuration's two-line starting content is what the tests compare against
// to show that an unfinished setup left it untouched.
class GrabberSetupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::filesystem::create_directories(folder_.Path() / "bin");
        std::filesystem::create_directories(folder_.Path() / "xmltv");
        WriteBytes(ConfigFile(), "region=porto\nchannel=sic.pt\n");
    }
    // Puts a stand-in on the test's own PATH (they note what they are asked
    // beside themselves).
    QString Install(const char* script, const char* name) const {
        const std::filesystem::path bin = folder_.Path() / "bin";
        // copy_file throws when the target already exists, so the shared common.sh is copied only
        // by the first Install of a test. This lets a second grabber be installed beside the
        // first.
        if (!std::filesystem::exists(bin / "common.sh")) {
            std::filesystem::copy_file(
                std::filesystem::path(ROLMENA_STAND_IN_GRABBERS) / "common.sh", bin / "common.sh");
        }
        // The script is copied under the name it is run by. A name already present in bin would
        // throw for the same reason.
        std::filesystem::copy_file(std::filesystem::path(ROLMENA_STAND_IN_GRABBERS) / script,
                                   bin / name);
        return QString::fromUtf8(name);
    }
    // Only bin is searched, so just the grabbers that Install put there can be found.
    QString SearchPath() const { return QString::fromStdString((folder_.Path() / "bin").string()); }
    std::filesystem::path ConfigFile() const { return folder_.Path() / "xmltv" / "tv_grab_x.conf"; }
    QString Config() const { return QString::fromStdString(ConfigFile().string()); }
    // What the configuration's folder holds besides the configuration.
    std::vector<std::string> Leftovers() const {
        std::vector<std::string> names;
        // Any file other than the configuration, such as one a setup wrote and did not remove,
        // shows up by its bare file name.
        for (const auto& entry : std::filesystem::directory_iterator(folder_.Path() / "xmltv")) {
            if (entry.path() != ConfigFile()) {
                names.push_back(entry.path().filename().string());
            }
        }
        return names;
    }

    TempDir folder_;
};

// A full setup over three stages. Each accepted Answer runs the grabber for the next stage. The
// configuration is written only when the stage whose nextStage is end is answered.
TEST_F(GrabberSetupTest, GoesThroughTheGrabbersStagesAndKeepsTheAnswers) {
    GrabberSetup setup(Install("speaks_configure_api.py", "tv_grab_x"), Config(), SearchPath());
    QSignalSpy ready(&setup, &GrabberSetup::StageReady);
    QSignalSpy done(&setup, &GrabberSetup::Done);
    QSignalSpy failed(&setup, &GrabberSetup::Failed);

    setup.Start();
    // Waiting for either signal lets a failing start end the wait at once instead of running into
    // the time limit.
    ASSERT_TRUE(WaitUntil([&] { return ready.count() == 1 || failed.count() > 0; }));
    // The message reads the first argument of Failed. It is evaluated only when the assertion
    // fails, that is only when Failed was emitted.
    ASSERT_EQ(failed.count(), 0) << failed.front().front().toString().toStdString();
    const GrabberStage& start = setup.Stage();
    EXPECT_EQ(start.name, "start");
    ASSERT_EQ(start.questions.size(), 4);
    EXPECT_EQ(start.questions[0].title, "Usuário");
    EXPECT_EQ(start.questions[0].description, "Your login at the provider.");
    EXPECT_EQ(start.questions[1].kind, Kind::SecretString);
    // A constant question carries its fixed value and needs no answer. It still reaches the file,
    // as version=3.
    EXPECT_EQ(start.questions[2].constant, std::optional<QString>("3"));
    EXPECT_EQ(start.questions[3].kind, Kind::SelectOne);
    EXPECT_EQ(start.questions[3].title, "Região");  // read from ISO-8859-1
    EXPECT_EQ(start.questions[3].defaultValue, "porto");
    EXPECT_EQ(start.questions[3].choices,
              (QList<GrabberQuestion::Choice>{{"lisboa", "Lisboa"}, {"porto", "Porto"}}));

    // An answer outside a single choice's options is refused, and the stage stays open, so the
    // next Answer still applies to start.
    EXPECT_FALSE(setup.Answer({{"region", {"faro"}}}));
    ASSERT_TRUE(
        setup.Answer({{"username", {"ana"}}, {"password", {"se=gredo"}}, {"region", {"lisboa"}}}));
    // The grabber read the region answered to make its next question.
    ASSERT_TRUE(WaitUntil([&] { return ready.count() == 2; }));
    EXPECT_EQ(setup.Stage().name, "package");
    ASSERT_EQ(setup.Stage().questions.size(), 1);
    EXPECT_EQ(setup.Stage().questions[0].choices.size(), 2);
    // Until the last stage, the grabber's configuration is as it was.
    EXPECT_EQ(ReadBytes(ConfigFile()), "region=porto\nchannel=sic.pt\n");
    ASSERT_TRUE(setup.Answer({{"package", {"alfacinha"}}}));

    ASSERT_TRUE(WaitUntil([&] { return ready.count() == 3; }));
    EXPECT_EQ(setup.Stage().name, "select-channels");
    EXPECT_EQ(setup.Stage().nextStage, "end");
    // Done is checked right after this Answer with no wait. Answering the last stage therefore
    // writes the configuration and emits Done before Answer returns.
    ASSERT_TRUE(setup.Answer({{"channel", {"rtp1.pt", "tvi.pt"}}}));

    EXPECT_EQ(done.count(), 1);
    EXPECT_EQ(failed.count(), 0);
    // The old lines are replaced, not merged. Region takes the answered value, the constant
    // appears after the secret, and of the three channel choices the one not answered is written
    // with "!".
    EXPECT_EQ(ReadBytes(ConfigFile()),
              "username=ana\npassword=se=gredo\nversion=3\nregion=lisboa\npackage=alfacinha\n"
              "channel=rtp1.pt\nchannel!sic.pt\nchannel=tvi.pt\n");
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    // The script logs each stage it is run for: one run per stage, in order, and none after the
    // last answer.
    EXPECT_EQ(ReadBytes(folder_.Path() / "asked.log"), "start\npackage\nselect-channels\n");
}

// A cancelled setup, a grabber that fails and a grabber that cannot be found must each leave the
// configuration as it was, with no files beside it.
TEST_F(GrabberSetupTest, LeavesTheConfigurationAsItWasWhenAbandonedOrFailing) {
    GrabberSetup setup(Install("speaks_configure_api.py", "tv_grab_x"), Config(), SearchPath());
    QSignalSpy ready(&setup, &GrabberSetup::StageReady);
    setup.Start();
    ASSERT_TRUE(WaitUntil([&] { return ready.count() == 1; }));
    ASSERT_TRUE(setup.Answer({{"region", {"lisboa"}}}));
    // Cancel comes after start was answered, while the next stage is pending. Asking must be false
    // right after, with no wait.
    setup.Cancel();
    EXPECT_FALSE(setup.Asking());
    EXPECT_EQ(ReadBytes(ConfigFile()), "region=porto\nchannel=sic.pt\n");
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});

    // A second grabber in the same bin. common.sh is already there, so Install skips copying it.
    GrabberSetup failing(Install("truncates.sh", "tv_grab_y"), Config(), SearchPath());
    QSignalSpy failed(&failing, &GrabberSetup::Failed);
    failing.Start();
    ASSERT_TRUE(WaitUntil([&] { return failed.count() == 1; }));
    // The reason names the grabber and the stage, then gives the grabber's own error text in
    // parentheses.
    EXPECT_EQ(failed.front().front().toString(),
              "O programa de guia tv_grab_y falhou na etapa \"start\" da configuração (Config "
              "file does not exist, run with --configure first).");
    EXPECT_EQ(ReadBytes(ConfigFile()), "region=porto\nchannel=sic.pt\n");
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});

    // Nothing is run but a grabber found on the PATH.
    const struct {
        QString name;
        QString searchPath;
    } missing[] = {
        {"tv_grab_gone", SearchPath()},
        {"speaks_configure_api.py", QString::fromUtf8(ROLMENA_STAND_IN_GRABBERS)},
        {"tv_grab_x", "bin"},
    };
    // Failed is counted without waiting, so a grabber that is not found is reported from inside
    // Start itself. The relative search path bin is expected to find nothing.
    for (const auto& c : missing) {
        GrabberSetup none(c.name, Config(), c.searchPath);
        QSignalSpy noneFailed(&none, &GrabberSetup::Failed);
        none.Start();
        ASSERT_EQ(noneFailed.count(), 1);
        EXPECT_EQ(noneFailed.front().front().toString(),
                  "O programa de guia " + c.name + " não foi encontrado no PATH.");
        EXPECT_FALSE(none.Asking());
    }
    EXPECT_EQ(ReadBytes(ConfigFile()), "region=porto\nchannel=sic.pt\n");
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
}

}  // namespace
}  // namespace rolmena::testing
