// `rolmena --check-guide FILE`, run for real where no window system can be
// reached.
#include <gtest/gtest.h>
#include <QProcess>

#include <string>

#include "guide_files.h"

namespace rolmena::testing {
namespace {

struct Outcome {
    int exitCode = -1;
    std::string out;
    std::string err;
};

class CheckGuideCommandTest : public ::testing::Test {
  protected:
    Outcome Check(const std::filesystem::path& file) {
        return Run({"--check-guide", QString::fromStdString(file.string())});
    }
    Outcome Run(const QStringList& arguments) {
        QProcess program;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("HOME", QString::fromStdString(home_.Path().string()));
        environment.insert("XDG_DATA_HOME",
                           QString::fromStdString((home_.Path() / "data").string()));
        environment.insert("TZ", "America/Sao_Paulo");
        environment.insert("QT_QPA_PLATFORM", "xcb");
        environment.remove("DISPLAY");
        environment.remove("WAYLAND_DISPLAY");
        program.setProcessEnvironment(environment);
        program.start(QStringLiteral(ROLMENA_BINARY), arguments);
        EXPECT_TRUE(program.waitForFinished(60000));
        EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
        return {program.exitCode(), program.readAllStandardOutput().toStdString(),
                program.readAllStandardError().toStdString()};
    }
    std::filesystem::path Write(std::string_view name, std::string_view bytes) {
        const std::filesystem::path file = home_.Path() / name;
        WriteBytes(file, bytes);
        return file;
    }

    TempDir home_;
};

constexpr const char* kGuide = R"(
<channel id="globo.br"><display-name>Globo</display-name><display-name>13</display-name></channel>
<channel id="sportv.br"><display-name>SporTV HD</display-name></channel>
<channel id="espn.br"><display-name>ESPN</display-name></channel>
<programme channel="globo.br" start="20240310220000 -0300"><title>Fantástico</title></programme>
<programme channel="sportv.br" start="20240309120000 +0000"><title>Futebol</title></programme>
<programme channel="tvi.pt" start="20240310230000 +0000"><title>Jornal</title></programme>
)";

TEST_F(CheckGuideCommandTest, TellsWhatItUnderstoodOfACleanGuide) {
    const std::filesystem::path file = Write("guia.xml.gz", Gzipped(GuideXml(kGuide)));
    const Outcome outcome = Check(file);
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
    EXPECT_EQ(outcome.out, "Guia: " + file.string() +
                               "\n"
                               "Canais: 4\n"
                               "  globo.br (Globo, 13) → 013 - Rede Globo\n"
                               "  sportv.br (SporTV HD) → sem correspondência\n"
                               "  espn.br (ESPN) → sem correspondência\n"
                               "  tvi.pt (sem descrição no guia) → sem correspondência\n"
                               "Programas: 3\n"
                               "Primeiro início: 09/03/2024 09:00\n"
                               "Último início: 10/03/2024 22:00\n");
}

TEST_F(CheckGuideCommandTest, MatchesAgainstTheUsersOwnCatalogue) {
    std::filesystem::create_directories(home_.Path() / "data" / "Rolmena");
    WriteBytes(home_.Path() / "data" / "Rolmena" / "Canais.lst",
               "2\r\n\"021 - ESPN\",\"045 - Globo\",");
    const Outcome outcome = Check(Write("guia.xml", GuideXml(kGuide)));
    EXPECT_EQ(outcome.exitCode, 0) << outcome.err;
    EXPECT_NE(outcome.out.find("  globo.br (Globo, 13) → 045 - Globo\n"), std::string::npos)
        << outcome.out;
    EXPECT_NE(outcome.out.find("  espn.br (ESPN) → 021 - ESPN\n"), std::string::npos);
    EXPECT_NE(outcome.out.find("  sportv.br (SporTV HD) → sem correspondência\n"),
              std::string::npos);
}

TEST_F(CheckGuideCommandTest, EndsWithThreeWhenTheGuideHasProblems) {
    const std::string whole = GuideXml(std::string(kGuide) + R"(<programme channel="globo.br">
<title>Sem início</title></programme>
)");
    const std::filesystem::path file = Write("guia.xml", whole.substr(0, whole.size() - 4));
    const Outcome outcome = Check(file);
    EXPECT_EQ(outcome.exitCode, 3);
    EXPECT_NE(outcome.out.find("Programas: 3\n"), std::string::npos) << outcome.out;
    EXPECT_NE(outcome.out.find("Deixados de fora:\n  linha 10: programa sem horário de início "
                               "(1 ao todo)\n"),
              std::string::npos)
        << outcome.out;
    const std::string name = "\"" + file.string() + "\"";
    EXPECT_EQ(outcome.err, name + ", linha 12: o arquivo termina antes do fim do guia.\n" + name +
                               ", linha 10: programa sem horário de início.\n");
}

TEST_F(CheckGuideCommandTest, EndsWithOneWhenTheFileCannotBeRead) {
    const Outcome missing = Check(home_.Path() / "nenhum.xml");
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "Não foi possível abrir o arquivo \"" +
                               (home_.Path() / "nenhum.xml").string() +
                               "\": No such file or directory\n");
    const Outcome noFile = Run({"--check-guide"});
    EXPECT_EQ(noFile.exitCode, 2);
    EXPECT_EQ(noFile.err, "Uso: rolmena --check-guide ARQUIVO\n");
    const Outcome notAGuide = Check(Write("feed.xml", "<rss/>"));
    EXPECT_EQ(notAGuide.exitCode, 1);
    EXPECT_EQ(notAGuide.err, "\"" + (home_.Path() / "feed.xml").string() +
                                 "\", linha 1: não é um guia XMLTV: o elemento principal é "
                                 "<rss>, e não <tv>.\n");
}

}  // namespace
}  // namespace rolmena::testing
