// The guide window as it is used day to day: a guide rewritten under it, the
// keyboard, the clock going on.
#include <QCompleter>
#include <QCoreApplication>
#include <QDialog>
#include <QKeySequence>
#include <QLayout>
#include <QMenuBar>
#include <QTableView>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <algorithm>
#include <cstdio>
#include <string>

#include "core/channels.h"
#include "screens/guide_window_fixture.h"

namespace rolmena::testing {
namespace {

// Adds a shortcut that runs the open guide window's search again, used after the clock has been
// moved.
class GuideWindowUseTest : public GuideWindowTest {
  protected:
    void Search() { flow().GuideScreen()->Search(); }
};

// A guide of Rede Globo (channel 13 of the catalogue) alone: `count`
// programmes of 25 minutes from 14:30 on, each named after the version, so
// that a programme number of one version names another programme, or none,
// in the next.
std::string GuideVersion(int version, int count) {
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tv>\n"
        "<channel id=\"globo.br\"><display-name>Rede Globo</display-name></channel>\n";
    for (int at = 0; at < count; ++at) {
        // Each version shifts every start by 25 minutes. Version 2, item 5 starts at 870 + 7 × 25
        // = 1045 minutes, which is 17:25 on the 13th.
        const int start = 14 * 60 + 30 + (at + version) * 25;
        const auto time = [](int minutes) {
            char buffer[32];
            // Minutes past 1440 roll onto the next day: 1500 minutes gives day 14 at 01:00. The
            // times are written as UTC (+0000).
            std::snprintf(buffer, sizeof buffer, "202612%02d%02d%02d00 +0000", 13 + minutes / 1440,
                          minutes % 1440 / 60, minutes % 60);
            return std::string(buffer);
        };
        text += "<programme channel=\"globo.br\" start=\"" + time(start) + "\" stop=\"" +
                time(start + 25) + "\"><title>Versao " + std::to_string(version) + " programa " +
                std::to_string(at) + "</title></programme>\n";
    }
    return text + "</tv>\n";
}

// What a row shows as the listing's line would begin: "Dom 13/12  14:30
// Rede Globo  Versao 2 programa 5" is "Dez 13 Dom  -  14:30  -  13  -  Versao
// 2 programa 5".
QString AsListingLine(const QString& row) {
    // Reads the row by fixed positions: weekday at 0–2, day at 4–5, time at 11–15, and the title
    // from 38 on. The month is always "Dez" and the channel always 13, since every generated
    // programme is Rede Globo's in December.
    return QStringLiteral("Dez ") + row.mid(4, 2) + QLatin1Char(' ') + row.left(3) +
           QStringLiteral("  -  ") + row.mid(11, 5) + QStringLiteral("  -  13  -  ") +
           row.mid(38).trimmed();
}

TEST_F(GuideWindowUseTest, AGuideRewrittenWhileTheWindowPaintsAndAddsNeverAddsAnotherProgramme) {
    WriteGuide(GuideVersion(0, 30));
    GuideWindow& window = OpenGuide();
    // With a settle time of zero, the feed takes up each replaced file without waiting, so
    // rewrites land between the pokes.
    flow().Feed()->SetSettleTime(std::chrono::milliseconds(0));
    QTableView* list = List();
    list->setFocus();
    int added = 0;
    int pokes = 0;
    for (int version = 1; version <= 24; ++version) {
        // Smaller and larger by turns.
        const int count = version % 2 == 0 ? 40 : 3 + version % 5;
        ReplaceGuide(GuideVersion(version, count));
        const QString marker = QStringLiteral("Versao %1 ").arg(version);
        const bool shown = QTest::qWaitFor(
            [&] {
                // Each turn of the event loop: paint, choose a row, Return.
                const int rows = list->model()->rowCount();
                if (rows > 0) {
                    // pokes keeps counting across turns and versions, so each turn chooses a
                    // different row, wrapped to the current row count.
                    const QModelIndex index = list->model()->index(pokes++ % rows, 0);
                    list->setCurrentIndex(index);
                    // grab paints the view at this moment, while the model may be changing under
                    // it.
                    list->grab();
                    const QString row = index.data().toString();
                    const QStringList before = ListingLines();
                    QTest::keyClick(list, Qt::Key_Return);
                    QStringList after = ListingLines();
                    // Removing the earlier lines one at a time leaves only what this Return added,
                    // duplicates included.
                    for (const QString& line : before) {
                        after.removeOne(line);
                    }
                    // One Return may add at most one line.
                    EXPECT_LE(after.size(), 1);
                    if (!after.isEmpty()) {
                        ++added;
                        EXPECT_FALSE(row.isEmpty()) << "added from a row that showed nothing";
                        // The added line must begin as the row read just before Return, so a row
                        // that now names another programme can never add that other one.
                        EXPECT_TRUE(after.front().startsWith(AsListingLine(row)))
                            << "row: " << row.toStdString()
                            << "\nadded: " << after.front().toStdString();
                    }
                }
                // The wait ends once the feed is ready and the first row belongs to this version.
                // The trailing space in the marker keeps "Versao 1 " from matching "Versao 12".
                return flow().Feed()->CurrentPhase() == GuideFeed::Phase::Ready &&
                       !Rows().isEmpty() && Rows().front().contains(marker);
            },
            20000);
        ASSERT_TRUE(shown) << "version " << version;
    }
    // At least one Return must have added a line, or the row check above proved nothing.
    EXPECT_GT(added, 0);
    (void)window;
}

TEST_F(GuideWindowUseTest, TabLeavesTheProgrammesAndEveryControlHasALetterOfItsOwn) {
    GuideWindow& window = OpenGuide();
    SearchFor(QStringLiteral("jornal nacional"));
    QTableView* list = List();
    ClickItem(list, 0);
    // Clicking a row leaves the focus on the list, which is where every key check below starts.
    ASSERT_EQ(window.focusWidget(), list);
    // press sends a key to whatever holds the focus and returns the name of the widget that holds
    // it afterwards.
    const auto press = [&](Qt::Key key, Qt::KeyboardModifiers modifiers = {}) {
        QTest::keyClick(window.focusWidget(), key, modifiers);
        return window.focusWidget()->objectName();
    };
    // Tab and Ctrl+Tab go on to "Normal", Shift+Tab back to "Agora"; the
    // row chosen stays.
    EXPECT_EQ(press(Qt::Key_Tab), QStringLiteral("Normal"));
    EXPECT_EQ(press(Qt::Key_Tab), QStringLiteral("Especial"));
    EXPECT_EQ(press(Qt::Key_Tab), QStringLiteral("Fechar"));
    list->setFocus();
    EXPECT_EQ(press(Qt::Key_Tab, Qt::ControlModifier), QStringLiteral("Normal"));
    list->setFocus();
    EXPECT_EQ(press(Qt::Key_Backtab, Qt::ShiftModifier), QStringLiteral("Agora"));
    // Shift+Tab moved the focus away without changing the chosen row.
    EXPECT_EQ(list->currentIndex().row(), 0);
    // The arrows still move in the list.
    list->setFocus();
    // Down keeps the focus in "Programas", the list itself, and moves the current row to 1.
    EXPECT_EQ(press(Qt::Key_Down), QStringLiteral("Programas"));
    EXPECT_EQ(list->currentIndex().row(), 1);

    // No two controls of the window answer to the same letter.
    QHash<QString, QString> letters;
    const auto take = [&](const QString& text, const QString& owner) {
        // QKeySequence::mnemonic gives the &-marked letter of a text, or an empty sequence when
        // there is none. Texts without a letter are skipped.
        const QKeySequence mnemonic = QKeySequence::mnemonic(text);
        if (mnemonic.isEmpty()) {
            return;
        }
        const QString letter = mnemonic.toString();
        EXPECT_FALSE(letters.contains(letter))
            << letter.toStdString() << ": " << owner.toStdString() << " and "
            << letters.value(letter).toStdString();
        letters.insert(letter, owner);
    };
    for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
        take(button->text(), button->objectName());
    }
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        // Only a label with a buddy can move focus by its letter, so other labels are left out of
        // the check.
        if (label->buddy() != nullptr) {
            take(label->text(), label->objectName());
        }
    }
    for (const QAction* action : window.menuBar()->actions()) {
        take(action->text(), action->objectName());
    }
    for (const char* name :
         {"Normal", "Especial", "Fechar", "Agora", "SoMeusCanais", "CanaisGuia"}) {
        // These controls must each carry a letter at all, not merely a different one.
        EXPECT_FALSE(QKeySequence::mnemonic(Button(&window, name)->text()).isEmpty()) << name;
    }
    // The list's heading takes the focus to it.
    Button(&window, "Fechar")->setFocus();
    // Alt+R belongs to the list's heading label, and the focus starts elsewhere to show that the
    // key moves it.
    QTest::keyClick(&window, Qt::Key_R, Qt::AltModifier);
    EXPECT_EQ(window.focusWidget(), list);
    // Alt+E adds the programme as "Especial" (a button pressed by its letter
    // clicks a moment later); Alt+F closes the window.
    QTest::keyClick(&window, Qt::Key_E, Qt::AltModifier);
    // qWaitFor covers the short delay before the click from the mnemonic lands.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ListingLines().size() == 1; }));
    // The current row is still row 1, tomorrow's edition chosen by Down, so the line starts with
    // Monday at 20:32.
    EXPECT_TRUE(ListingLines()[0].startsWith(QStringLiteral("DEZ 14 SEG  -  20:32")))
        << ListingLines()[0].toStdString();
    QTest::keyClick(&window, Qt::Key_F, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&] {
        SettleDeletions();
        return flow().GuideScreen() == nullptr;
    }));
}

TEST_F(GuideWindowUseTest, TheRowsFollowTheClockKeepingTheChoiceAndThePlace) {
    WriteGuide(GuideVersion(0, 50));
    GuideWindow& window = OpenGuide();
    // "Relogio" is the window's minute timer. The test fires it by hand rather than waiting a
    // minute.
    auto* minute = window.findChild<QTimer*>(QStringLiteral("Relogio"));
    ASSERT_NE(minute, nullptr);
    EXPECT_TRUE(minute->isActive());
    QTableView* list = List();
    const int rows = list->model()->rowCount();
    ASSERT_EQ(rows, 50);
    // Row 20 is scrolled to the top and the row two below it is chosen. Both then lie well past
    // the rows that are about to drop out.
    list->scrollTo(list->model()->index(20, 0), QAbstractItemView::PositionAtTop);
    list->setCurrentIndex(list->model()->index(list->rowAt(0) + 2, 0));
    // More than four rows sit above the top, so removing four still leaves the same row on top.
    ASSERT_GT(list->rowAt(0), 4);
    const QString top = list->model()->index(list->rowAt(0), 0).data().toString();
    const QString chosen = list->currentIndex().data().toString();

    // At 16:20 the four programmes from 14:30 to 16:10 have ended.
    clock_.Set(At(2026y / 12 / 13, 16, 20));
    // invokeMethod emits timeout the way the timer would, so the tick happens now under the new
    // clock.
    QMetaObject::invokeMethod(minute, "timeout");
    // Version 0 starts at 14:30, 14:55, 15:20, 15:45 and 16:10. At 16:20 the first four have ended
    // and the 16:10 one runs until 16:35.
    EXPECT_EQ(list->model()->rowCount(), rows - 4);
    EXPECT_TRUE(Rows().front().endsWith(QStringLiteral("programa 4")))
        << Rows().front().toStdString();
    // Both the chosen row and the top row are compared by text, since their row numbers shift by
    // four.
    EXPECT_EQ(list->currentIndex().data().toString(), chosen);
    EXPECT_EQ(list->model()->index(list->rowAt(0), 0).data().toString(), top);
    // The count caption follows the rows: 50 − 4 = 46.
    EXPECT_EQ(Caption(&window, "Contagem"), QStringLiteral("46 programas"));

    // "Agora" moves on as well; what has begun cannot be added.
    Press("Agora");
    ASSERT_FALSE(Rows().isEmpty());
    // At 16:20, "Agora" shows the 16:10 programme first. At 16:40 it shows the one begun at 16:35.
    EXPECT_TRUE(Rows().front().contains(QStringLiteral("16:10"))) << Rows().front().toStdString();
    clock_.Set(At(2026y / 12 / 13, 16, 40));
    QMetaObject::invokeMethod(minute, "timeout");
    ASSERT_FALSE(Rows().isEmpty());
    EXPECT_TRUE(Rows().front().contains(QStringLiteral("16:35"))) << Rows().front().toStdString();
    ClickItem(List(), 0);
    // The 16:35 programme began before 16:40, so neither add button is enabled, and the details
    // say when it began.
    EXPECT_FALSE(Button(&window, "Normal")->isEnabled());
    EXPECT_FALSE(Button(&window, "Especial")->isEnabled());
    EXPECT_TRUE(Control<QTextEdit>(&window, "Detalhes")
                    ->toPlainText()
                    .contains(QString::fromUtf8("Começou às 16:35")));
}

TEST_F(GuideWindowUseTest, AProgrammeThatHasBegunIsNotAddedNorItsChannelAskedAbout) {
    // Arte 1 is not in the catalogue; its concert began at 16:00.
    clock_.Set(At(2026y / 12 / 13, 16, 10));
    GuideWindow& window = OpenGuide();
    SelectRowWith(QStringLiteral("Orquestra"));
    EXPECT_FALSE(Button(&window, "Normal")->isEnabled());
    EXPECT_FALSE(Button(&window, "Especial")->isEnabled());
    const QString details = Control<QTextEdit>(&window, "Detalhes")->toPlainText();
    EXPECT_TRUE(details.contains(QString::fromUtf8("Começou às 16:00"))) << details.toStdString();
    // Return and a double-click on the row are both ways of adding. Neither may raise a channel
    // question or any other message.
    QTest::keyClick(List(), Qt::Key_Return);
    QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {},
                       List()->visualRect(List()->currentIndex()).center());
    EXPECT_TRUE(dialogs_.ListRequests().empty());
    EXPECT_TRUE(dialogs_.Shown().empty()) << dialogs_.Shown().front().text;
    EXPECT_TRUE(ListingLines().isEmpty());
    // One that begins in the minute that is now has begun for the listing.
    clock_.Set(At(2026y / 12 / 13, 20, 30));
    Search();
    // The Jornal Nacional at 20:30 begins in the current minute, so it is treated as begun.
    SelectRowWith(QStringLiteral("20:30"));
    EXPECT_FALSE(Button(&window, "Normal")->isEnabled());
}

TEST_F(GuideWindowUseTest, AProgrammeAlreadyInTheListingIsNotAddedAgain) {
    OpenGuide();
    SearchFor(QStringLiteral("jornal nacional"));
    ClickItem(List(), 0);
    // The programme enters the listing as Especial, so its stored line is in capitals.
    Press("Especial");
    ASSERT_EQ(ListingLines().size(), 1);
    for (const char* button : {"Normal", "Especial"}) {
        // Pressing either button again on the same row only shows the "already in your listing"
        // message.
        Press(button);
        ASSERT_FALSE(dialogs_.Shown().empty()) << button;
        EXPECT_EQ(dialogs_.Shown().back().text, "Este programa já está na sua listagem.");
        EXPECT_EQ(ListingLines().size(), 1) << button;
    }
    // Read back from the file, in capitals, it is the same programme.
    Click(Button(agenda(), "voltar"));
    SelectName(QStringLiteral("Ana"));
    Proceed();
    TriggerMenu("GuiaProgramacao");
    WaitUntilRead();
    SearchFor(QStringLiteral("jornal nacional"));
    ClickItem(List(), 0);
    // The row is bold even though the stored line is in capitals, so the match with the listing
    // ignores case.
    EXPECT_TRUE(List()->model()->index(0, 0).data(Qt::FontRole).value<QFont>().bold());
    // ClearRecord empties the dialog record, so exactly one message is counted after this press.
    dialogs_.ClearRecord();
    Press("Normal");
    ASSERT_EQ(dialogs_.Shown().size(), 1u);
    EXPECT_EQ(dialogs_.Shown().back().text, "Este programa já está na sua listagem.");
    EXPECT_EQ(ListingLines().size(), 1);
}

TEST_F(GuideWindowUseTest, NumbersReadInPortugueseWhateverTheLocale) {
    // A hundred channels of twelve programmes each.
    std::string guide = "<tv>\n";
    // 100 channels × 12 programmes = 1200, which the caption must show as "1.200", with a dot
    // separating thousands.
    for (int channel = 0; channel < 100; ++channel) {
        guide += "<channel id=\"c" + std::to_string(channel) + "\"><display-name>Canal " +
                 std::to_string(channel) + "</display-name></channel>\n";
        for (int at = 0; at < 12; ++at) {
            char start[32];
            // Twelve half-hour starts from 15:00: at/2 adds the hour and at%2*30 gives the minute.
            std::snprintf(start, sizeof start, "20261213%02d%02d00 +0000", 15 + at / 2,
                          at % 2 * 30);
            guide += "<programme channel=\"c" + std::to_string(channel) + "\" start=\"" + start +
                     "\"><title>P</title></programme>\n";
        }
    }
    WriteGuide(guide + "</tv>\n");
    // The default locale is saved, then set to C, so that the caption cannot lean on it. It is
    // restored at the end.
    const QLocale before;
    QLocale::setDefault(QLocale::c());
    GuideWindow& window = OpenGuide();
    EXPECT_EQ(Caption(&window, "Contagem"), QStringLiteral("1.200 programas"));
    QLocale::setDefault(before);
}

TEST_F(GuideWindowUseTest, TheSearchBoxHasAsMuchRoomAsEachFilterAtAnyWidth) {
    // Twice the scale leaves the window half as wide in its own pixels: the
    // narrowest it can be is the case that counts.
    GuideWindow& window = OpenGuide();
    auto* search = Control<QWidget>(&window, "Procurar");
    // minimumSizeHint's width is the narrowest the window can be. Three wider sizes follow it.
    for (const int width : {window.minimumSizeHint().width(), 700, 900, 1400}) {
        window.resize(width, window.height());
        // activate applies the layout at once, so the widths are read after the resize has taken
        // effect.
        window.centralWidget()->layout()->activate();
        SCOPED_TRACE(width);
        for (const char* filter : {"Canais", "Dias"}) {
            EXPECT_GE(search->width(), Control<QWidget>(&window, filter)->width()) << filter;
        }
    }
}

TEST_F(GuideWindowUseTest, TheChannelFilterKeepsEveryChannelWhateverHappensToTheFile) {
    // Each read also checks that the filter is still on all channels.
    const auto items = [&] {
        auto* channels = Control<QComboBox>(flow().GuideScreen(), "Canais");
        QStringList texts;
        for (int item = 0; item < channels->count(); ++item) {
            texts.append(channels->itemText(item));
        }
        EXPECT_EQ(channels->currentText(), QStringLiteral("Todos os canais"));
        return texts;
    };
    OpenGuide();
    ASSERT_EQ(items().size(), 5);
    // A guide with no channels is refused in place of one with programmes;
    // as the first guide of a run it is taken, and so is no guide at all.
    const auto startAgainWith = [&](const char* guide) {
        Click(Button(flow().GuideScreen(), "Fechar"));
        // A null guide removes the file altogether, instead of writing one.
        if (guide == nullptr) {
            fs::remove(GuideFile());
        } else {
            WriteGuide(guide);
        }
        Click(Button(agenda(), "voltar"));
        Click(Button(inicio(), StartScreen::kSair));
        OpenStartScreen();
        SelectName(QStringLiteral("Ana"));
        Proceed();
        TriggerMenu("GuiaProgramacao");
        ASSERT_NE(flow().GuideScreen(), nullptr);
        // The test waits until the reopened window shows no rows. Then only the all-channels item
        // may be left.
        ASSERT_TRUE(QTest::qWaitFor([&] { return Rows().isEmpty(); }, 20000));
        EXPECT_EQ(items(), QStringList{QStringLiteral("Todos os canais")});
    };
    // After the restart, the empty guide is the first of its run, so it is taken. Then the test
    // goes on with no file at all.
    startAgainWith("<tv></tv>\n");
    startAgainWith(nullptr);
    // And back.
    WriteGuide(kGuide);
    // The window from the last restart stays open, so writing the full guide back must bring back
    // its 9 rows and 5 filter items.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rows().size() == 9; }, 20000));
    EXPECT_EQ(items().size(), 5);
}

TEST_F(GuideWindowUseTest, TheProgrammeChosenStaysChosenWhenTheGuideIsReadAgain) {
    GuideWindow& window = OpenGuide();
    SelectRowWith(QStringLiteral("Cine Brasil"));
    std::string next = kGuide;
    // A programme more before it: every number after it moves.
    next.insert(next.find("  <programme"),
                "  <programme channel=\"globo.br\" start=\"20261213180000 +0000\"><title>Novo"
                "</title></programme>\n");
    ReplaceGuide(next);
    // Ten rows: the nine of the guide plus the new 18:00 programme.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rows().size() == 10; }, 20000));
    // The choice follows the programme rather than its row number, and the details stay on it.
    EXPECT_TRUE(List()->currentIndex().data().toString().contains(QStringLiteral("Cine Brasil")));
    EXPECT_TRUE(Control<QTextEdit>(&window, "Detalhes")
                    ->toPlainText()
                    .startsWith(QStringLiteral("Cine Brasil")));
}

TEST_F(GuideWindowUseTest, AGreekTitleIsFoundAsItsRowShowsIt) {
    std::string guide = kGuide;
    guide.insert(guide.find("</tv>"),
                 "  <programme channel=\"globo.br\" start=\"20261213190000 +0000\">"
                 "<title>Παρουσιάστε (E)</title></programme>\n");
    WriteGuide(guide);
    OpenGuide();
    // The transliterated form, the Greek original and a capitalised partial form all find the one
    // Greek title. The row shows it transliterated.
    for (const char* typed : {"parousiaste", "Παρουσιάστε", "PAROUS (e)"}) {
        SearchFor(QString::fromUtf8(typed));
        ASSERT_EQ(Rows().size(), 1) << typed;
        EXPECT_TRUE(Rows()[0].endsWith(QStringLiteral("Parousiaste (E)")))
            << Rows()[0].toStdString();
    }
}

TEST_F(GuideWindowUseTest, TheChannelColumnKeepsTheNumberAndCutsTheName) {
    std::string guide = kGuide;
    guide.insert(guide.find("  <programme"),
                 "  <channel id=\"comunitario.br\"><display-name>Canal Comunitário"
                 "</display-name></channel>\n"
                 "  <programme channel=\"comunitario.br\" start=\"20261213190000 +0000\">"
                 "<title>Bairro</title></programme>\n");
    WriteGuide(guide);
    OpenGuide();
    SearchFor(QStringLiteral("bairro"));
    ASSERT_EQ(Rows().size(), 1);
    // Columns 18–37 hold the channel: its number, a space, then the name cut so that two spaces
    // still separate it from the title.
    EXPECT_EQ(Rows()[0].mid(18, 20), QString::fromUtf8("044 Canal Comunitá  "));
}

TEST_F(GuideWindowUseTest, TwoGuideChannelsBecomeOneCatalogueChannelOnlyByTheUsersWord) {
    WriteGuide(R"(<tv>
  <channel id="globo.br"><display-name>Rede Globo</display-name></channel>
  <channel id="globohd.br"><display-name>Rede Globo HD</display-name></channel>
  <channel id="mtv.gr"><display-name>M.tv</display-name></channel>
  <channel id="mtvhd.gr"><display-name>M.tv HD</display-name></channel>
  <programme channel="globo.br" start="20261213190000 +0000"><title>Antes</title></programme>
  <programme channel="globohd.br" start="20261213193000 +0000"><title>Depois</title></programme>
  <programme channel="mtv.gr" start="20261213190000 +0000"><title>Clipes</title></programme>
  <programme channel="mtvhd.gr" start="20261213193000 +0000"><title>Clipes HD</title></programme>
</tv>
)");
    GuideWindow& window = OpenGuide();
    auto* channels = Control<QComboBox>(&window, "Canais");
    const auto items = [channels] {
        QStringList texts;
        for (int item = 0; item < channels->count(); ++item) {
            texts.append(channels->itemText(item));
        }
        return texts;
    };
    // Both Globos would be 013, and the M.tv channels are no MTV Brasil.
    EXPECT_EQ(items(),
              (QStringList{"Todos os canais", "M.tv", "M.tv HD", "Rede Globo", "Rede Globo HD"}));
    // The user says both are MTV Brasil.
    for (const char* title : {"Clipes", "Clipes HD"}) {
        SearchFor(QStringLiteral("clipes"));
        const std::vector<int> rows = RowsOf(List(), QString::fromUtf8(title), Qt::MatchEndsWith);
        ASSERT_EQ(rows.size(), 1u) << title;
        ClickItem(List(), rows.front());
        // The number of questions is counted before the press, so each title must raise a new
        // question.
        const std::size_t asked = dialogs_.ListRequests().size();
        // The first press is cancelled only to read the offered items and find MTV's index in
        // them.
        dialogs_.QueueChoice(std::nullopt);
        Press("Normal");
        ASSERT_EQ(dialogs_.ListRequests().size(), asked + 1) << title;
        const std::vector<std::string>& offered = dialogs_.ListRequests().back().items;
        const auto mtv = std::find(offered.begin(), offered.end(), "029 - MTV - Brasil");
        ASSERT_NE(mtv, offered.end());
        dialogs_.QueueChoice(std::size_t(mtv - offered.begin()));
        Press("Normal");
    }
    EXPECT_EQ(ListingLines().size(), 2);
    // Both guide channels now show as a single catalogue item.
    EXPECT_EQ(items().count(QStringLiteral("029 - MTV - Brasil")), 1);
    SearchFor(QString());
    ChooseIn("Canais", QStringLiteral("029 - MTV - Brasil"));
    // Filtering by that one item finds both programmes.
    EXPECT_EQ(Rows().size(), 2);
    EXPECT_TRUE(Rows().join(QString()).contains(QStringLiteral("Clipes HD")));
    ChooseIn("Canais", QStringLiteral("Todos os canais"));

    // Once the user says which Globo is 013, the other is 013 by its name.
    SelectRowWith(QStringLiteral("Antes"));
    // As with MTV, the first question is cancelled just to find Rede Globo's index.
    dialogs_.QueueChoice(std::nullopt);
    Press("Normal");
    const std::vector<std::string>& offered = dialogs_.ListRequests().back().items;
    const auto globo = std::find(offered.begin(), offered.end(), "013 - Rede Globo");
    ASSERT_NE(globo, offered.end());
    dialogs_.QueueChoice(std::size_t(globo - offered.begin()));
    Press("Normal");
    // Once one Globo is answered, the HD channel is matched by its name too, and both Globos
    // collapse into 013 in the filter.
    EXPECT_EQ(items(), (QStringList{"Todos os canais", "013 - Rede Globo", "029 - MTV - Brasil"}));
    const std::size_t asked = dialogs_.ListRequests().size();
    SelectRowWith(QStringLiteral("Depois"));
    Press("Normal");
    // "Depois", on Rede Globo HD, is added without a question.
    EXPECT_EQ(dialogs_.ListRequests().size(), asked);
    // Four lines: the two clips, "Antes" and "Depois".
    EXPECT_EQ(ListingLines().size(), 4);
}

TEST_F(GuideWindowUseTest, MyChannelsFoundByTypingOrAloneAndTheAnswersChangedOrForgotten) {
    GuideWindow& window = OpenGuide();
    auto* channels = Control<QComboBox>(&window, "Canais");
    const auto items = [this] {
        // The window's box: the window is opened again on the way.
        auto* box = Control<QComboBox>(flow().GuideScreen(), "Canais");
        QStringList texts;
        for (int item = 0; item < box->count(); ++item) {
            texts.append(box->itemText(item));
        }
        return texts;
    };
    // Letters anywhere in the name, accents aside, find a channel.
    channels->lineEdit()->selectAll();
    Type(channels->lineEdit(), QStringLiteral("gnt"));
    // The completer's popup shows the channels that match while the user types.
    QAbstractItemView* found = channels->completer()->popup();
    ASSERT_TRUE(found->isVisible());
    ASSERT_EQ(found->model()->rowCount(), 1);
    EXPECT_EQ(found->model()->index(0, 0).data().toString(), QStringLiteral("033 - GNT"));
    // Down then Return picks the popup's only match and applies it as the filter.
    QTest::keyClick(found, Qt::Key_Down);
    QTest::keyClick(found, Qt::Key_Return);
    EXPECT_EQ(channels->currentText(), QStringLiteral("033 - GNT"));
    EXPECT_EQ(Rows().size(), 2);
    channels->lineEdit()->selectAll();
    Type(channels->lineEdit(), QString::fromUtf8("BRASÍL"));
    ASSERT_EQ(found->model()->rowCount(), 1);
    EXPECT_EQ(found->model()->index(0, 0).data().toString(), QStringLiteral("66 Canal Brasil"));
    QTest::keyClick(found, Qt::Key_Escape);
    ChooseIn("Canais", QStringLiteral("Todos os canais"));

    // Only the catalogue's channels, kept for the next time.
    Click(Button(&window, "SoMeusCanais"));
    EXPECT_EQ(items(), (QStringList{"Todos os canais", "013 - Rede Globo", "033 - GNT"}));
    // Six rows remain, those of Rede Globo and GNT.
    EXPECT_EQ(Rows().size(), 6);
    EXPECT_FALSE(Rows().join(QString()).contains(QStringLiteral("Cine Brasil")));
    // The choice is stored under guide/onlyMyChannels in the program settings.
    EXPECT_TRUE(caldav::ProgramSettings().value(QStringLiteral("guide/onlyMyChannels")).toBool());
    Press("Fechar");
    SettleDeletions();
    TriggerMenu("GuiaProgramacao");
    ASSERT_NE(flow().GuideScreen(), nullptr);
    EXPECT_TRUE(Button(flow().GuideScreen(), "SoMeusCanais")->isChecked());
    // The box is unchecked again so that Arte 1's rows come back, and Search applies the change.
    Click(Button(flow().GuideScreen(), "SoMeusCanais"));
    flow().GuideScreen()->Search();

    // Arte 1 is Record, says the user; then GNT; then nothing.
    SelectRowWith(QStringLiteral("Orquestra"));
    // Choice 1 is "003 - Record", as the assertion after the press confirms.
    dialogs_.QueueChoice(1);
    Press("Normal");
    ASSERT_EQ(dialogs_.ListRequests().back().items[1], "003 - Record");
    Click(Button(flow().GuideScreen(), "CanaisGuia"));
    auto* box = flow().GuideScreen()->findChild<QDialog*>(QStringLiteral("CanaisDoGuia"));
    ASSERT_NE(box, nullptr);
    auto* answers = Control<QTreeWidget>(box, "Respostas");
    ASSERT_EQ(answers->topLevelItemCount(), 1);
    EXPECT_EQ(answers->topLevelItem(0)->text(0), QStringLiteral("Arte 1 (arte1.br)"));
    EXPECT_EQ(answers->topLevelItem(0)->text(1), QStringLiteral("003 - Record"));
    ClickItem(answers, 0);
    const std::vector<std::string>& catalogue = DefaultChannelList();
    const auto gnt = std::find(catalogue.begin(), catalogue.end(), "033 - GNT");
    ASSERT_NE(gnt, catalogue.end());
    // The question lists the channels, the appointments aside.
    dialogs_.QueueChoice(std::size_t(gnt - catalogue.begin()) - 1);
    Click(Button(box, "Mudar"));
    EXPECT_EQ(dialogs_.ListRequests().back().items[std::size_t(gnt - catalogue.begin()) - 1],
              "033 - GNT");
    EXPECT_EQ(answers->topLevelItem(0)->text(1), QStringLiteral("033 - GNT"));
    // The new answer is stored as the catalogue number 33, under the guide channel's id.
    EXPECT_EQ(caldav::ProgramSettings().value(QStringLiteral("guide/channels/arte1.br")).toInt(),
              33);
    ChooseIn("Canais", QStringLiteral("033 - GNT"));
    // Arte 1's programmes now appear under GNT's filter.
    EXPECT_EQ(Rows().size(), 4);
    ChooseIn("Canais", QStringLiteral("Todos os canais"));

    ClickItem(answers, 0);
    // Forgetting removes the answer from the dialog and from the settings. Arte 1 then returns to
    // the filter under its guide name.
    Click(Button(box, "Esquecer"));
    EXPECT_EQ(answers->topLevelItemCount(), 0);
    EXPECT_FALSE(caldav::ProgramSettings().contains(QStringLiteral("guide/channels/arte1.br")));
    EXPECT_TRUE(items().contains(QStringLiteral("Arte 1")));
}

TEST_F(GuideWindowUseTest, TheDetailsShowWhatTheGuideCarriesTheTitleApart) {
    // ProgrammeDetails is called directly with every field filled, which fixes the order and the
    // Portuguese headings of the lines.
    guide::Programme programme;
    programme.title = "Cidade de Deus";
    programme.subTitle = "Versão do diretor";
    programme.description = "Dois jovens seguem caminhos diferentes.";
    programme.episode = "T1 E2";
    programme.categories = {"Filme", "Drama"};
    // Credits are grouped by role in a fixed order. A role without a heading of its own keeps its
    // raw name, as "camera" does.
    programme.credits = {{"director", "Fernando Meirelles"}, {"actor", "Alexandre Rodrigues"},
                         {"director", "Kátia Lund"},         {"actor", "Leandro Firmino"},
                         {"writer", "Bráulio Mantovani"},    {"camera", "César Charlone"}};
    // Only the year of the date is shown.
    programme.date = "20020830";
    // A rating with an empty system shows its value alone, as the "A" does.
    programme.ratings = {{"ClassInd", "16"}, {"", "A"}};
    programme.starRatings = {"4/5"};
    // 130 minutes shows as "2 h 10 min".
    programme.length = std::chrono::minutes(130);
    programme.premiere = true;
    // Both flags together give a single line, "Estreia, Reprise".
    programme.previouslyShown = true;
    // episodeOnScreen is what appears after "Episódio:" when it is set. The bare programme below
    // shows episode itself.
    programme.episodeOnScreen = "S01E02";
    QTextDocument shown;
    shown.setHtml(ProgrammeDetails(programme, QStringLiteral("domingo, 13/12/2026, 22:00, GNT"),
                                   QStringLiteral("Começou às 22:00.")));
    EXPECT_EQ(shown.toPlainText(),
              QString::fromUtf8("Cidade de Deus\n"
                                "Versão do diretor\n"
                                "domingo, 13/12/2026, 22:00, GNT\n"
                                "Começou às 22:00.\n"
                                "Estreia, Reprise\n"
                                "Episódio: S01E02\n"
                                "Ano: 2002\n"
                                "Duração: 2 h 10 min\n"
                                "Classificação: ClassInd 16, A\n"
                                "Avaliação: 4/5\n"
                                "Categorias: Filme, Drama\n"
                                "Direção: Fernando Meirelles, Kátia Lund\n"
                                "Elenco: Alexandre Rodrigues, Leandro Firmino\n"
                                "Roteiro: Bráulio Mantovani\n"
                                "camera: César Charlone\n"
                                "Dois jovens seguem caminhos diferentes."));
    // The title in a block of its own, bold and larger than the rest.
    const QTextBlock title = shown.firstBlock();
    EXPECT_EQ(title.text(), QStringLiteral("Cidade de Deus"));
    const QTextCharFormat titleFormat = title.begin().fragment().charFormat();
    const QTextCharFormat restFormat = title.next().begin().fragment().charFormat();
    EXPECT_EQ(titleFormat.fontWeight(), QFont::Bold);
    // The title's size adjustment must be larger than that of the block that follows it.
    EXPECT_GT(titleFormat.property(QTextFormat::FontSizeAdjustment).toInt(),
              restFormat.property(QTextFormat::FontSizeAdjustment).toInt());

    // Nothing but a title and a time: no empty headings.
    guide::Programme bare;
    bare.title = "Jornal";
    bare.episode = "T3 E10";
    shown.setHtml(ProgrammeDetails(bare, QStringLiteral("hoje"), QString()));
    // With only a title, a time and an episode, no other heading appears, and the empty note adds
    // no line.
    EXPECT_EQ(shown.toPlainText(), QString::fromUtf8("Jornal\nhoje\nEpisódio: T3 E10"));
}

}  // namespace
}  // namespace rolmena::testing
