// What keeps the user's names, entries and channels safe: files that did not
// read back cleanly are copied aside before anything is written over them,
// every change reaches the disk within a moment, and a listing whose lines are
// out of order deletes exactly the line the user selected.

#include <QPointer>
#include <QTest>
#include <algorithm>

#include "screens/delayed_save.h"
#include "screens/screen_fixture.h"

namespace rolmena::testing {
namespace {

namespace fs = std::filesystem;

// A display line of the fixture's December (a Sunday, 13 December 2026).
std::string Line(std::string_view opening, std::string_view time, std::string_view programme,
                 std::string_view closing = "26DomN") {
    std::string field(programme);
    field.resize(48, ' ');
    return std::string(opening) + "  -  " + std::string(time) + "  -  32  -  " + field +
           std::string(closing);
}

class SafeKeepingTest : public ScreenTest {
  protected:
    void WriteRaw(std::string_view name, std::string_view bytes) {
        fs::create_directories(DataDirectory());
        WriteBytes(DataFile(name), bytes);
    }
    // Waits for the delayed write of a change, as the user would by going on.
    bool WaitForFile(std::string_view name, const std::function<bool(const std::string&)>& test) {
        return QTest::qWaitFor(
            [&] { return fs::exists(DataFile(name)) && test(ReadBytes(DataFile(name))); },
            10 * DelayedSave::kDelayMilliseconds);
    }
    static bool Contains(const std::string& bytes, std::string_view what) {
        return bytes.find(what) != std::string::npos;
    }
};

// Each data file, damaged as a hand edit or another program leaves it.
struct DamagedCase {
    const char* label;
    const char* file;
    std::string bytes;
};

void PrintTo(const DamagedCase& c, std::ostream* out) {
    *out << c.label;
}

class DamagedFileTest : public SafeKeepingTest,
                        public ::testing::WithParamInterface<DamagedCase> {};

const DamagedCase kDamagedCases[] = {
    {"PeopleCountWithASign", "Rolmena.lst", "+3\r\n\"Ana\",\"Bruno\",\"Carla\","},
    {"PeopleCountSmallerThanTheItems", "Rolmena.lst", "1\r\n\"Ana\",\"Bruno\","},
    {"PeopleLineBreakAfterCountMissing", "Rolmena.lst", "2\"Ana\",\"Bruno\","},
    {"ListingLineOneCharacterShort", "Ana.pgl",
     "1\r\n\"" + Line("Dez 20 Dom", "10:00", "Filme").erase(40, 1) + "\","},
    {"ListingBinaryGarbage", "Ana.pgl", std::string("\x89PNG\r\n\x1A\n\0\0", 10)},
    {"ChannelCountNegative", "Canais.lst", "-5\r\n\"005 - Cinco\",\"012 - Doze\","},
};

TEST_P(DamagedFileTest, IsCopiedAsideAndReportedOnceBeforeItIsWrittenOver) {
    const DamagedCase& c = GetParam();
    if (std::string_view(c.file) != "Rolmena.lst") {
        WriteRaw("Rolmena.lst", "1\r\n\"Ana\",");
    }
    WriteRaw(c.file, c.bytes);

    OpenStartScreen();
    SelectName("Ana");
    Proceed();

    ASSERT_EQ(dialogs_.Shown().size(), 1u);
    const Message& told = dialogs_.Shown()[0];
    EXPECT_EQ(told.title, "Erro de arquivo");
    EXPECT_EQ(told.buttons, Buttons::Ok);
    const std::string copy = DataFile(std::string(c.file) + ".bak").string();
    EXPECT_EQ(told.text,
              "O arquivo \"" + DataFile(c.file).string() +
                  "\" tem partes que não puderam ser lidas; o programa continua com "
                  "o que pôde ler.\rUma cópia do arquivo como estava foi guardada em \"" +
                  copy + "\".");
    EXPECT_EQ(ReadBytes(copy), c.bytes);

    // The program goes on, and its saves write over the damaged file only.
    Click(Button(agenda(), "voltar"));
    Click(Button(inicio(), "Command2"));
    Click(Button(agenda(), "Editlista"));
    Click(Button(flow().EditorScreen(), "Command6"));
    Click(Button(agenda(), "sair"));
    EXPECT_EQ(dialogs_.Shown().size(), 1u);
    EXPECT_EQ(ReadBytes(copy), c.bytes);
    EXPECT_TRUE(ParseCountedListContents(ReadBytes(DataFile(c.file))).clean);
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedFileTest, ::testing::ValuesIn(kDamagedCases),
                         [](const auto& info) { return std::string(info.param.label); });

// A damaged channel file that the user never rewrites is found damaged at
// every start: it is kept aside once, and the box names that copy again.
TEST_F(SafeKeepingTest, ADamagedFileLeftAsItIsKeepsOneCopyAcrossRuns) {
    WriteRaw("Rolmena.lst", "1\r\n\"Ana\",");
    const std::string damaged = "-5\r\n\"005 - Cinco\",\"012 - Doze\",";
    WriteRaw("Canais.lst", damaged);
    const auto told = [this](std::string_view copy, bool madeNow) {
        return "O arquivo \"" + DataFile("Canais.lst").string() +
               "\" tem partes que não puderam ser lidas; o programa continua com o que pôde "
               "ler.\r" +
               (madeNow ? "Uma cópia do arquivo como estava foi guardada em \""
                        : "Uma cópia do arquivo como está já estava guardada em \"") +
               DataFile(copy).string() + "\".";
    };
    const auto run = [this] {
        dialogs_.ClearRecord();
        OpenStartScreen();
        SelectName("Ana");
        Proceed();
        Click(Button(agenda(), "sair"));
        return ShownTexts();
    };

    EXPECT_EQ(run(), std::vector<std::string>{told("Canais.lst.bak", true)});
    for (int again = 0; again < 3; ++again) {
        EXPECT_EQ(run(), std::vector<std::string>{told("Canais.lst.bak", false)});
    }
    // Damaged another way, it is another copy.
    const std::string otherwise = "+1\r\n\"005 - Cinco\",";
    WriteRaw("Canais.lst", otherwise);
    EXPECT_EQ(run(), std::vector<std::string>{told("Canais.lst.2.bak", true)});
    EXPECT_EQ(run(), std::vector<std::string>{told("Canais.lst.2.bak", false)});

    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator(DataDirectory())) {
        files.push_back(entry.path().filename().string());
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"Ana.pgl", "Canais.lst", "Canais.lst.2.bak",
                                               "Canais.lst.bak", "Rolmena.lst"}));
    EXPECT_EQ(ReadBytes(DataFile("Canais.lst.bak")), damaged);
    EXPECT_EQ(ReadBytes(DataFile("Canais.lst.2.bak")), otherwise);
}

TEST_F(SafeKeepingTest, WhatADamagedFileStillHoldsIsKept) {
    WriteRaw("Rolmena.lst", "+3\r\n\"Ana\",\"Bruno\",\"Carla\",");
    WriteRaw("Ana.pgl", "1\r\n\"" + Line("Dez 20 Dom", "10:00", "Filme").erase(40, 1) + "\",");
    WriteRaw("Canais.lst",
             "\xEF\xBB\xBF"
             "2\r\n\"005 - Cinco\",\"012 - Doze\",");
    OpenStartScreen();
    EXPECT_EQ(Items(inicio(), "Nomes"), QStringList({"Ana", "Bruno", "Carla"}));
    SelectName("Ana");
    Proceed();
    EXPECT_EQ(ListingLines(),
              QStringList(QString::fromStdString(Line("Dez 20 Dom", "10:00", "Filme"))));
    // A byte-order mark alone is passed over: the file reads cleanly.
    EXPECT_EQ(Items(agenda(), "List1"),
              QStringList({"000 - Compromissos", "005 - Cinco", "012 - Doze"}));
    EXPECT_FALSE(fs::exists(DataFile("Canais.lst.bak")));
    EXPECT_EQ(dialogs_.Shown().size(), 2u);
}

TEST_F(SafeKeepingTest, AFileThatReadsCleanlyIsNeitherCopiedNorReported) {
    WriteDataFile("Rolmena.lst", {"Ana"});
    WriteDataFile("Ana.pgl", {Line("Dez 20 Dom", "10:00", "Filme")});
    WriteDataFile("Canais.lst", {"005 - Cinco"});
    OpenStartScreen();
    SelectName("Ana");
    Proceed();
    EXPECT_TRUE(dialogs_.Shown().empty());
    const std::vector<std::string> expected = {"Ana.pgl", "Canais.lst", "Rolmena.lst"};
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(DataDirectory())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, expected);
}

// Every change is on disk a moment after it is made, without leaving the
// screen: a crash or a lost display then costs at most that moment.
TEST_F(SafeKeepingTest, EveryChangeReachesTheDiskWithinAMoment) {
    OpenStartScreen();
    AddName("Ana");
    EXPECT_TRUE(WaitForFile("Rolmena.lst",
                            [](const std::string& bytes) { return bytes == "1\r\n\"Ana\","; }));

    Proceed();
    AddEntry({12, 20, 10, 0, "Filme"});
    EXPECT_TRUE(
        WaitForFile("Ana.pgl", [](const std::string& bytes) { return Contains(bytes, "Filme"); }));
    ClickItem(Control<QAbstractItemView>(agenda(), "listagem"), 0);
    Click(Button(agenda(), "Apagar"));
    EXPECT_TRUE(WaitForFile("Ana.pgl", [](const std::string& bytes) { return bytes == "0\r\n"; }));

    Click(Button(agenda(), "Editlista"));
    Editcanais* editor = flow().EditorScreen();
    Click(Button(editor, "Command1"));
    Type(Control<QLineEdit>(editor, "Text1"), "77");
    Type(Control<QLineEdit>(editor, "Text2"), "Setenta e Sete");
    Click(Button(editor, "Command4"));
    EXPECT_TRUE(WaitForFile("Canais.lst", [](const std::string& bytes) {
        return Contains(bytes, "\"077 - Setenta e Sete\",");
    }));
    EXPECT_TRUE(dialogs_.Shown().empty());
}

// Going back writes the listing and empties it; a delayed write still pending
// must not then write the emptied listing over the file.
TEST_F(SafeKeepingTest, GoingBackLeavesNoDelayedWriteOfTheEmptiedListing) {
    OpenAgendaFor("Ana");
    AddEntry({12, 20, 10, 0, "Filme"});
    QPointer<Agenda> left = agenda();
    auto* delayed = left->findChild<DelayedSave*>();
    ASSERT_NE(delayed, nullptr);
    ASSERT_TRUE(delayed->Pending());

    Click(Button(agenda(), "voltar"));
    ASSERT_FALSE(left.isNull());  // discarded, not yet destroyed
    EXPECT_FALSE(delayed->Pending());
    EXPECT_TRUE(Contains(ReadBytes(DataFile("Ana.pgl")), "Filme"));
}

// Written on one day with its lines out of order (a hand edit, or a file from
// December read in January): the listing is shown in order, and "Excluir"
// deletes the line selected and no other.
TEST_F(SafeKeepingTest, ExcluirDeletesTheSelectedLineOfAFileOutOfOrder) {
    WriteDataFile("Rolmena.lst", {"Ana"});
    const std::string later = Line("Dez 20 Dom", "10:00", "Domingo");
    const std::string earlier = Line("Dez 16 Qua", "10:00", "Quarta", "26QuaN");
    const std::string lastYear = Line("Dez 24 Qui", "20:00", "Ceia", "25QuiN");
    WriteDataFile("Ana.pgl", {later, lastYear, earlier});
    OpenStartScreen();
    SelectName("Ana");
    Proceed();
    EXPECT_EQ(ListingLines(),
              QStringList({QString::fromStdString(earlier), QString::fromStdString(later)}));

    ClickItem(Control<QAbstractItemView>(agenda(), "listagem"), 0);
    Click(Button(agenda(), "Apagar"));
    AddEntry({12, 18, 9, 0, "Novo"});
    Click(Button(agenda(), "voltar"));

    const std::vector<std::string> saved = ReadDataFile("Ana.pgl");
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_TRUE(Contains(saved[0], "Novo"));
    EXPECT_EQ(saved[1], later);
}

// A name from a hand-edited people file too long for its listing file's name
// is refused when chosen, before any work is done in it.
TEST_F(SafeKeepingTest, ANameTooLongForItsListingFileOpensNothing) {
    const std::string name(252, 'a');
    WriteDataFile("Rolmena.lst", {name});
    OpenStartScreen();
    SelectName(QString::fromStdString(name));
    Click(Button(inicio(), "Command2"));
    EXPECT_EQ(agenda(), nullptr);
    ASSERT_EQ(dialogs_.Shown().size(), 1u);
    EXPECT_EQ(dialogs_.Shown()[0].text, "O nome \"" + name +
                                            "\" não pode ser usado como nome de arquivo.\r"
                                            "A listagem não foi aberta.");
}

}  // namespace
}  // namespace rolmena::testing
