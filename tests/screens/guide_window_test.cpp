/*
 * Drives the programme guide window through its fixture the way a user would: it types searches,
 * sets the channel and day filters, and adds programmes to the agenda as Normal or Especial
 * entries. Each test opens the window, either with OpenGuide or through the start screen and the
 * menus. It then checks what the list rows, the details box, the agenda's selectors and the
 * listing file show. Dialog answers are queued on dialogs_ before the press that raises the
 * question, so the queue call must come first. Several tests leave through the start screen and
 * come back, to check what the guide keeps from one run to the next.
 */
#include <QAccessible>
#include <QComboBox>
#include <QAccessibleTableInterface>
#include <QTableView>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QSettings>
#include <QTextEdit>
#include <fstream>

#include "caldav/program_settings.h"
#include "core/data_files.h"
#include "core/win1252.h"
#include "guide_feed/guide_feed.h"
#include "screens/entry_questions.h"
#include "screens/guide_channels.h"
#include "screens/guide_origin_box.h"
#include "screens/guide_window.h"
#include "screens/screen_fixture.h"
#include "screens/guide_window_fixture.h"
#include "support/local_http_server.h"

namespace rolmena::testing {
namespace {

// Typed words are matched regardless of case, order and accents, so "noticias" and "episodio"
// still find their programmes. Words typed together must all fit one programme, which is why
// "jornal saia" finds nothing.
TEST_F(GuideWindowTest, ListsWhatIsOnFromNowOnAndSearchesAsTheUserTypes) {
    GuideWindow& window = OpenGuide();
    EXPECT_EQ(window.windowTitle(), QString::fromUtf8("TV por assinatura - Guia de programação"));
    // What ended at 14:00 is gone; what is on at 14:07 stays; time order
    // across channels; the title as the listing keeps it.
    const QStringList rows = Rows();
    // PrintToString puts every row in the failure message, so a wrong count shows which rows came
    // through.
    ASSERT_EQ(rows.size(), 9) << ::testing::PrintToString(rows);
    EXPECT_TRUE(rows[0].contains(QStringLiteral("Sessão da Tarde"))) << rows[0].toStdString();
    EXPECT_TRUE(rows[1].contains(QStringLiteral("Saia Justa")));
    EXPECT_TRUE(rows[2].contains(QStringLiteral("Vale a Pena Ver de Novo")));
    EXPECT_TRUE(rows[3].contains(QStringLiteral("Concerto: 'Orquestra' Sinfônica")));
    EXPECT_FALSE(Rows().join(QString()).contains(QStringLiteral("Jornal Hoje")));

    struct Case {
        const char* typed;
        int found;
    };
    // Each case pairs the text typed with the rows expected. "NACIONAL jornal" finds the same 2
    // rows as "jornal", and "jornal saia" finds 0.
    for (const Case c : {Case{"jornal", 2}, Case{"NACIONAL jornal", 2}, Case{"noticias", 2},
                         Case{"episodio", 1}, Case{"opera", 1}, Case{"jornal saia", 0}}) {
        SearchFor(QString::fromUtf8(c.typed));
        EXPECT_EQ(Rows().size(), c.found) << c.typed;
    }
    SearchFor(QString::fromUtf8("atualidades"));
    ASSERT_EQ(Rows().size(), 1);
    // Clicking the only remaining row fills the details box with its title, subtitle, weekday and
    // time span, categories and description.
    ClickItem(List(), 0);
    const QString details = Control<QTextEdit>(&window, "Detalhes")->toPlainText();
    for (const char* part : {"Saia Justa", "Episódio especial", "domingo, 13/12/2026, 14:30 às 15:00",
                             "Categorias: Entrevistas", "Conversa sobre atualidades."}) {
        EXPECT_TRUE(details.contains(QString::fromUtf8(part))) << part << "\n"
                                                               << details.toStdString();
    }
}

TEST_F(GuideWindowTest, FiltersByChannelAndDayAndShowsWhatIsOnNow) {
    GuideWindow& window = OpenGuide();
    auto* channels = Control<QComboBox>(&window, "Canais");
    QStringList channelItems;
    // The item texts are collected so that the whole order can be compared in one assertion.
    for (int item = 0; item < channels->count(); ++item) {
        channelItems.append(channels->itemText(item));
    }
    // The catalogue's names and numbers where the channel matched, by
    // number; the guide's names after them.
    EXPECT_EQ(channelItems,
              (QStringList{"Todos os canais", "013 - Rede Globo", "033 - GNT", "66 Canal Brasil",
                           "Arte 1"}));

    // GNT alone leaves its two programmes. The filter goes back to all channels so that the day
    // checks see every row.
    ChooseIn("Canais", QStringLiteral("033 - GNT"));
    EXPECT_EQ(Rows().size(), 2);
    ChooseIn("Canais", QStringLiteral("Todos os canais"));

    auto* days = Control<QComboBox>(&window, "Dias");
    // Items 1 and 2 carry relative names, and later days carry a weekday and a date.
    ASSERT_GE(days->count(), 4);
    EXPECT_EQ(days->itemText(1), QStringLiteral("Hoje"));
    EXPECT_EQ(days->itemText(2), QString::fromUtf8("Amanhã"));
    EXPECT_EQ(days->itemText(3), QString::fromUtf8("terça-feira, 15/12"));
    ChooseIn("Dias", QString::fromUtf8("Amanhã"));
    // Tomorrow holds only one row, the Jornal Nacional that also matched the search in the first
    // test.
    ASSERT_EQ(Rows().size(), 1);
    EXPECT_TRUE(Rows()[0].contains(QStringLiteral("Jornal Nacional")));
    ChooseIn("Dias", QStringLiteral("Todos os dias"));

    // "Agora" disables the day box while it is on, and the spoken texts give weekday, start time,
    // channel and title for each row, in channel order.
    Press("Agora");
    EXPECT_FALSE(days->isEnabled());
    const QStringList onAir = Spoken();
    EXPECT_EQ(onAir, (QStringList{"domingo 14:00, Rede Globo, Sessão da Tarde",
                                  "domingo 15:00, Rede Globo, Vale a Pena Ver de Novo",
                                  "domingo 14:30, GNT, Saia Justa",
                                  "domingo 22:00, 66 Canal Brasil, Cine Brasil",
                                  "domingo 16:00, Arte 1, Concerto: 'Orquestra' Sinfônica"}));
}

TEST_F(GuideWindowTest, AddsAsNormalAndAsEspecialThroughTheAgenda) {
    OpenGuide();
    SearchFor(QStringLiteral("jornal"));
    ClickItem(List(), 0);
    Press("Normal");
    // The agenda's selectors and programme box show the entry added.
    EXPECT_EQ(Bar("meses")->value(), 12);
    EXPECT_EQ(Bar("dias")->value(), 13);
    EXPECT_EQ(Bar("horas")->value(), 20);
    EXPECT_EQ(Caption(agenda(), "minuto"), QStringLiteral("30"));
    EXPECT_EQ(Caption(agenda(), "canal"), QStringLiteral("13"));
    EXPECT_EQ(Control<QLineEdit>(agenda(), AgendaScreen::kProgramme)->text(),
              QStringLiteral("Jornal Nacional"));
    // The row shows that the listing has it.
    EXPECT_TRUE(List()->model()->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
    EXPECT_FALSE(List()->model()->index(1, 0).data(Qt::FontRole).value<QFont>().bold());

    // Tomorrow's at 20:32, off the selector's steps, as Especial by keyboard.
    List()->setFocus();
    QTest::keyClick(List(), Qt::Key_Down);
    Press("Especial");
    EXPECT_EQ(Caption(agenda(), "minuto"), QStringLiteral("32"));

    // The listing file is read only after leaving the agenda with "voltar".
    Click(Button(agenda(), "voltar"));
    const std::string bytes = ListingBytes();
    // The display lines, in capitals for the special one.
    EXPECT_NE(bytes.find("Dez 13 Dom  -  20:30  -  13  -  Jornal Nacional"), std::string::npos)
        << bytes;
    EXPECT_NE(bytes.find("DEZ 14 SEG  -  20:32  -  13  -  JORNAL NACIONAL"), std::string::npos)
        << bytes;
    // The compact forms of both entries must be present too, and the Especial one is again in
    // capitals.
    EXPECT_NE(bytes.find("26DomN"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("26SEGE"), std::string::npos) << bytes;
}

TEST_F(GuideWindowTest, AsksAboutNextYearAsTheAgendaDoes) {
    OpenGuide();
    // 2 January: next year's, once the user says so; Return does "Normal".
    SelectRowWith(QStringLiteral("Especial de Ano Novo"));
    // The Yes is queued before Return so that it answers the next-year question raised by that
    // key.
    dialogs_.QueueAnswer(Answer::Yes);
    List()->setFocus();
    QTest::keyClick(List(), Qt::Key_Return);
    // The last dialog shown must carry the same question text that the agenda itself uses.
    EXPECT_EQ(ShownTexts().back(), NextYearQuestion().text);
    ASSERT_EQ(ListingLines().size(), 1);
    // The entry lands on 2 January of the following year, a Saturday, on channel 33.
    EXPECT_TRUE(ListingLines()[0].startsWith(QStringLiteral("Jan 02 Sáb  -  21:00  -  33"))) << ListingLines()[0].toStdString();
    EXPECT_TRUE(dialogs_.ScriptUsedUp());
}

TEST_F(GuideWindowTest, AsksOnceForAChannelTheCatalogueLacksAndRemembersIntoTheNextRun) {
    OpenGuide();
    // Arte 1 gives no number: it would be the first free one.
    SelectRowWith(QStringLiteral("Orquestra"));
    // Choice 0 is the first item offered, which adds Arte 1 to the catalogue as 001. The agenda's
    // channel caption then shows plain 1.
    dialogs_.QueueChoice(0);
    Press("Normal");
    ASSERT_EQ(dialogs_.ListRequests().size(), 1u);
    const auto& asked = dialogs_.ListRequests().front();
    EXPECT_EQ(asked.items.front(), "Incluir no catálogo como \"001 - Arte 1\"");
    EXPECT_EQ(asked.items[1], "003 - Record");
    EXPECT_EQ(Caption(agenda(), "canal"), QStringLiteral("1"));

    // Canal Brasil is Rede Globo, the user says.
    SelectRowWith(QStringLiteral("Cine Brasil"));
    const auto& catalogue = dialogs_.ListRequests();
    // A null choice cancels the question. The listing keeps its one line, and the next press asks
    // again.
    dialogs_.QueueChoice(std::nullopt);
    Press("Normal");
    ASSERT_EQ(catalogue.size(), 2u);
    EXPECT_EQ(catalogue[1].items.front(), "Incluir no catálogo como \"066 - Canal Brasil\"");
    EXPECT_EQ(ListingLines().size(), 1) << "a cancelled question adds nothing";
    const std::vector<std::string> items = catalogue[1].items;
    const auto globo = std::find(items.begin(), items.end(), "013 - Rede Globo");
    ASSERT_NE(globo, items.end());
    // The answer is Rede Globo's index among the offered items, so Canal Brasil's entry is written
    // under channel 13.
    dialogs_.QueueChoice(std::size_t(globo - items.begin()));
    Press("Normal");
    EXPECT_EQ(ListingLines().size(), 2);
    Click(Button(agenda(), "voltar"));
    EXPECT_NE(ListingBytes().find("22:00  -  13  -  Cine Brasil"), std::string::npos);

    // The next run knows both channels: no question.
    Click(Button(inicio(), StartScreen::kSair));
    dialogs_.ClearRecord();
    OpenStartScreen();
    SelectName(QStringLiteral("Ana"));
    Proceed();
    TriggerMenu("GuiaProgramacao");
    ASSERT_NE(flow().GuideScreen(), nullptr) << "the origin is kept between runs";
    WaitUntilRead();
    SelectRowWith(QString::fromUtf8("Ópera na Tela"));
    Press("Normal");
    // No list question appears this time, because both answers were remembered from the earlier
    // run.
    EXPECT_TRUE(dialogs_.ListRequests().empty());
    EXPECT_TRUE(ListingLines().join(QString()).contains(QString::fromUtf8("Ópera na Tela")));
}

TEST_F(GuideWindowTest, TheEditorImportsTheChannelsTheCatalogueLacks) {
    OpenGuide();
    Click(Button(agenda(), AgendaScreen::kEditarCanais));
    // Ok is queued for the message that lists the channels to be imported, before the button
    // raises it.
    dialogs_.QueueAnswer(Answer::Ok);
    Click(Button(flow().EditorScreen(), "ImportarGuia"));
    ASSERT_FALSE(dialogs_.Shown().empty());
    EXPECT_EQ(dialogs_.Shown().back().text,
              "Estes 2 canais do guia serão incluídos no catálogo:\r\r001 - Arte 1\r066 - Canal "
              "Brasil");
    const QStringList channels = Items(flow().EditorScreen(), ChannelEditor::kChannels);
    EXPECT_TRUE(channels.contains(QStringLiteral("001 - Arte 1")));
    EXPECT_TRUE(channels.contains(QStringLiteral("066 - Canal Brasil")));
    // A second import has nothing left to add, so only the "all channels already there" message
    // appears.
    Click(Button(flow().EditorScreen(), "ImportarGuia"));
    EXPECT_EQ(dialogs_.Shown().back().text, "Todos os canais do guia já estão no catálogo.");
}

TEST_F(GuideWindowTest, AFileRewrittenOnDiskIsReadAgain) {
    OpenGuide();
    SearchFor(QStringLiteral("Globo Repórter"));
    EXPECT_TRUE(Rows().isEmpty());
    std::string rewritten = kGuide;
    // 15 is the length of "Jornal Nacional", so only the first occurrence of that title is
    // replaced.
    rewritten.replace(rewritten.find("Jornal Nacional"), 15, "Globo Repórter");
    const fs::path next = temp_.Path() / "guia.xml.novo";
    // The new text is written beside the file and renamed over it, so the window only meets a
    // complete file. The wait gives it up to 20 seconds to notice.
    std::ofstream(next, std::ios::binary) << rewritten;
    fs::rename(next, GuideFile());
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rows().size() == 1; }, 20000))
        << ::testing::PrintToString(Rows());
}

TEST_F(GuideWindowTest, AnAddressIsDownloadedAndItsCopyServesWithoutTheServer) {
    LocalHttpServer server;
    ASSERT_TRUE(server.Start());
    server.Put("/guia.xml", {.body = kGuide,
                             .etag = "\"v1\"",
                             .lastModified = "Sun, 13 Dec 2026 05:00:00 GMT"});
    OpenAgendaFor("Ana");
    TriggerMenu("OrigemGuia");
    auto* box = agenda()->findChild<GuideOriginBox*>();
    ASSERT_NE(box, nullptr);
    // The origin box takes the local server's URL, and the guide window opens once the download
    // has been read.
    Type(Control<QLineEdit>(box, "Endereco"), server.Url(QStringLiteral("/guia.xml")).toString());
    Click(Control<QPushButton>(box, "OK"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return flow().GuideScreen() != nullptr; }, 20000));
    WaitUntilRead();
    EXPECT_EQ(Rows().size(), 9);

    // The next run, a day later, with the server gone: the copy serves, and
    // the window says how old it is.
    server.Stop();
    Click(Button(agenda(), "voltar"));
    Click(Button(inicio(), StartScreen::kSair));
    // The clock moves one day ahead before the next run, which gives the "24 horas" in the status
    // text.
    clock_.Set(At(2026y / 12 / 14, 14, 7));
    OpenStartScreen();
    SelectName(QStringLiteral("Ana"));
    Proceed();
    TriggerMenu("GuiaProgramacao");
    ASSERT_NE(flow().GuideScreen(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return Caption(flow().GuideScreen(), "Estado").contains(QString::fromUtf8("Sem conexão com o servidor do guia: mostrando a cópia de 13/12/2026 às 14:07 (há 24 horas)"));
        },
        20000))
        << Caption(flow().GuideScreen(), "Estado").toStdString();
    // Search applies the filters again at the new clock.
    flow().GuideScreen()->Search();
    // What is left of the guide on Monday afternoon.
    EXPECT_EQ(Rows().size(), 3) << ::testing::PrintToString(Rows());
}

TEST_F(GuideWindowTest, ADamagedGuideIsReportedAndTheListingIsLeftAlone) {
    // The guide file is cut off in the middle of a tag.
    WriteGuide("<tv><programme channel=\"x\" start=\"2026");
    OpenAgendaFor("Ana");
    AddEntry({12, 20, 18, 0, QStringLiteral("Jornal")});
    Click(Button(agenda(), "voltar"));
    // The listing bytes are saved before the damaged guide is opened, so that they can be compared
    // byte for byte afterwards.
    const std::string before = ListingBytes();
    SelectName(QStringLiteral("Ana"));
    Proceed();
    TriggerMenu("GuiaProgramacao");
    auto* box = agenda()->findChild<GuideOriginBox*>();
    ASSERT_NE(box, nullptr);
    Type(Control<QLineEdit>(box, "Arquivo"), QString::fromStdString(GuideFile().string()));
    Click(Control<QPushButton>(box, "OK"));
    WaitUntilRead();
    const QString status = Caption(flow().GuideScreen(), "Estado");
    // The status must name the file that could not be read.
    EXPECT_TRUE(status.contains(QStringLiteral("guia.xml"))) << status.toStdString();
    EXPECT_TRUE(Rows().isEmpty());
    EXPECT_EQ(ListingLines().size(), 1);
    Click(Button(agenda(), "voltar"));
    EXPECT_EQ(ListingBytes(), before);
}

TEST_F(GuideWindowTest, EveryControlIsNamedAndReachedByTab) {
    GuideWindow& window = OpenGuide();
    // "Normal" and "Especial" wait for a programme to be chosen that has
    // not begun.
    SelectRowWith(QStringLiteral("Cine Brasil"));
    // Tab itself, from the search box round to it again.
    Control<QWidget>(&window, "Procurar")->setFocus();
    QStringList reached;
    // Twelve presses visit the eleven controls in order and wrap back to "Procurar".
    for (int press = 0; press < 12; ++press) {
        QWidget* focus = window.focusWidget();
        // The channel box takes typing in a field of its own.
        if (auto* box = qobject_cast<QComboBox*>(focus->parentWidget())) {
            focus = box;
        }
        reached.append(focus->objectName());
        // The key goes to the real focus widget, which is the combo's line edit, not the box whose
        // name was recorded.
        QTest::keyClick(window.focusWidget(), Qt::Key_Tab);
    }
    EXPECT_EQ(reached, (QStringList{"Procurar", "Canais", "SoMeusCanais", "CanaisGuia", "Dias",
                                    "Agora", "Programas", "Normal", "Especial", "Fechar",
                                    "Detalhes", "Procurar"}));
    // "Progresso" is not in the Tab order but still needs an accessible name.
    for (const char* name : {"Procurar", "Canais", "SoMeusCanais", "CanaisGuia", "Dias", "Agora",
                             "Programas", "Normal", "Especial", "Fechar", "Detalhes",
                             "Progresso"}) {
        QAccessibleInterface* control =
            QAccessible::queryAccessibleInterface(Control<QWidget>(&window, name));
        ASSERT_NE(control, nullptr) << name;
        EXPECT_FALSE(control->text(QAccessible::Name).isEmpty()) << name;
    }
    SearchFor(QStringLiteral("jornal nacional"));
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(List());
    ASSERT_NE(list, nullptr);
    QAccessibleTableInterface* table = list->tableInterface();
    ASSERT_NE(table, nullptr);
    ASSERT_GE(table->rowCount(), 1);
    // The first cell speaks weekday, time, channel and title, the same form as the "Agora" texts.
    EXPECT_EQ(table->cellAt(0, 0)->text(QAccessible::Name),
              QStringLiteral("domingo 20:30, Rede Globo, Jornal Nacional"));
    // F1 explains the window.
    QTest::keyClick(&window, Qt::Key_F1);
    ASSERT_FALSE(dialogs_.Shown().empty());
    EXPECT_EQ(dialogs_.Shown().back().title, std::string("Ajuda - Guia de programação"));
    // Escape closes the window, as "Fechar" does.
    QTest::keyClick(&window, Qt::Key_Escape);
    // SettleDeletions lets pending deletions run before GuideScreen is checked for null.
    SettleDeletions();
    EXPECT_EQ(flow().GuideScreen(), nullptr);
}

}  // namespace
}  // namespace rolmena::testing
