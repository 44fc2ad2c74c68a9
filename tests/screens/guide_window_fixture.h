#pragma once

#include <QComboBox>
#include <QPushButton>
#include <QSettings>
#include <QTableView>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "caldav/program_settings.h"
#include "core/data_files.h"
#include "guide_feed/guide_feed.h"
#include "screens/guide_origin_box.h"
#include "screens/guide_window.h"
#include "screens/screen_fixture.h"

namespace rolmena::testing {

namespace fs = std::filesystem;

// A small guide around the fixture's clock, Sunday 13 December 2026, 14:07
// UTC: Rede Globo and GNT are in the built-in catalogue (by name), Arte 1 and
// Canal Brasil are not.
inline constexpr const char* kGuide = R"(<?xml version="1.0" encoding="UTF-8"?>
<tv>
  <channel id="globo.br"><display-name>Rede Globo</display-name></channel>
  <channel id="gnt.br"><display-name>GNT HD</display-name></channel>
  <channel id="arte1.br"><display-name>Arte 1</display-name></channel>
  <channel id="canalbrasil.br"><display-name>66 Canal Brasil</display-name></channel>
  <programme channel="globo.br" start="20261213130000 +0000" stop="20261213140000 +0000">
    <title>Jornal Hoje</title></programme>
  <programme channel="globo.br" start="20261213140000 +0000" stop="20261213150000 +0000">
    <title>Sessão da Tarde</title></programme>
  <programme channel="globo.br" start="20261213150000 +0000" stop="20261213163000 +0000">
    <title>Vale a Pena Ver de Novo</title></programme>
  <programme channel="globo.br" start="20261213203000 +0000" stop="20261213211500 +0000">
    <title>Jornal Nacional</title><desc>Notícias do Brasil e do mundo.</desc></programme>
  <programme channel="globo.br" start="20261214203200 +0000" stop="20261214211500 +0000">
    <title>Jornal Nacional</title><desc>Notícias do Brasil e do mundo.</desc></programme>
  <programme channel="gnt.br" start="20261213143000 +0000" stop="20261213150000 +0000">
    <title>Saia Justa</title><sub-title>Episódio especial</sub-title>
    <desc>Conversa sobre atualidades.</desc><category>Entrevistas</category></programme>
  <programme channel="gnt.br" start="20270102210000 +0000" stop="20270102220000 +0000">
    <title>Especial de Ano Novo</title></programme>
  <programme channel="arte1.br" start="20261213160000 +0000" stop="20261213170000 +0000">
    <title>Concerto: "Orquestra" Sinfônica</title></programme>
  <programme channel="arte1.br" start="20261215160000 +0000" stop="20261215170000 +0000">
    <title>Ópera na Tela</title></programme>
  <programme channel="canalbrasil.br" start="20261213220000 +0000" stop="20261213233000 +0000">
    <title>Cine Brasil</title></programme>
</tv>
)";

class GuideWindowTest : public ScreenTest {
  protected:
    GuideWindowTest() {
        // Each test starts with no origin and no answers kept by another.
        QSettings settings = caldav::ProgramSettings();
        settings.remove(QStringLiteral("guide"));
        settings.sync();
        WriteGuide(kGuide);
    }

    fs::path GuideFile() const { return temp_.Path() / "guia.xml"; }
    void WriteGuide(std::string_view text) const {
        std::ofstream(GuideFile(), std::ios::binary) << text;
    }
    // As a grabber does: a new file renamed over the old one.
    void ReplaceGuide(std::string_view text) const {
        const fs::path next = temp_.Path() / "guia.xml.novo";
        std::ofstream(next, std::ios::binary) << text;
        fs::rename(next, GuideFile());
    }

    // The agenda of Ana, with the guide chosen through the origin box that
    // "Guia de programação..." asks first; the guide window, read whole.
    GuideWindow& OpenGuide() {
        OpenAgendaFor("Ana");
        TriggerMenu("GuiaProgramacao");
        auto* box = agenda()->findChild<GuideOriginBox*>();
        EXPECT_NE(box, nullptr) << "no origin box";
        Type(Control<QLineEdit>(box, "Arquivo"), QString::fromStdString(GuideFile().string()));
        Click(Control<QPushButton>(box, "OK"));
        EXPECT_NE(flow().GuideScreen(), nullptr) << "no guide window";
        WaitUntilRead();
        return *flow().GuideScreen();
    }

    void WaitUntilRead() {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                return flow().Feed() != nullptr &&
                       (flow().Feed()->CurrentPhase() == GuideFeed::Phase::Ready ||
                        flow().Feed()->CurrentPhase() == GuideFeed::Phase::Failed);
            },
            20000));
        // The window runs its search again a moment after the guide grew.
        QTest::qWait(400);
        flow().GuideScreen()->Search();
    }

    void TriggerMenu(const char* action) {
        auto* found = agenda()->findChild<QAction*>(QString::fromUtf8(action));
        ASSERT_NE(found, nullptr) << action;
        found->trigger();
    }

    QTableView* List() const { return Control<QTableView>(flow().GuideScreen(), "Programas"); }
    QStringList Rows() const {
        QStringList rows;
        const QAbstractItemModel* model = List()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            rows.append(model->index(row, 0).data().toString());
        }
        return rows;
    }
    // The rows as a screen reader hears them.
    QStringList Spoken() const {
        QStringList rows;
        const QAbstractItemModel* model = List()->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            rows.append(model->index(row, 0).data(Qt::AccessibleTextRole).toString());
        }
        return rows;
    }
    void SearchFor(const QString& text) {
        QLineEdit* box = Control<QLineEdit>(flow().GuideScreen(), "Procurar");
        box->clear();
        Type(box, text);
    }
    void ChooseIn(const char* combo, const QString& text) {
        auto* box = Control<QComboBox>(flow().GuideScreen(), combo);
        const int item = box->findText(text);
        ASSERT_GE(item, 0) << text.toStdString();
        box->setFocus();
        // The keyboard walks the box to the item, as a user would.
        while (box->currentIndex() != item) {
            QTest::keyClick(box, box->currentIndex() < item ? Qt::Key_Down : Qt::Key_Up);
        }
    }
    void SelectRowWith(const QString& text) {
        const std::vector<int> rows = RowsOf(List(), text, Qt::MatchContains);
        ASSERT_EQ(rows.size(), 1u) << text.toStdString();
        ClickItem(List(), rows.front());
    }
    void Press(const char* button) { Click(Button(flow().GuideScreen(), button)); }

    std::string ListingBytes() const {
        std::ifstream in(ListingFile(DataDirectory(), "Ana"), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), {}};
    }
};

}  // namespace rolmena::testing
