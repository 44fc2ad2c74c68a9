#include <QAccessible>
#include <QLabel>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QSettings>

#include "caldav/program_settings.h"
#include "guide_feed/guide_feed.h"
#include "screens/guide_origin_box.h"
#include "screens/screen_fixture.h"
#include "support/local_http_server.h"

namespace rolmena::testing {
namespace {

constexpr const char* kGuide = R"(<?xml version="1.0" encoding="UTF-8"?>
<!DOCTYPE tv SYSTEM "xmltv.dtd">
<!-- Guia de teste -->
<tv generator-info-name="teste">
  <channel id="globo.br"><display-name>Rede Globo</display-name></channel>
  <programme channel="globo.br" start="20261213203000 +0000" stop="20261213211500 +0000">
    <title>Jornal Nacional</title></programme>
</tv>
)";

// The guide as `gzip` packs it.
QByteArray Gzipped(const QByteArray& bytes) {
    QProcess gzip;
    gzip.start(QStringLiteral("gzip"), {QStringLiteral("-c")});
    gzip.write(bytes);
    gzip.closeWriteChannel();
    gzip.waitForFinished(30000);
    return gzip.readAllStandardOutput();
}

class GuideOriginBoxTest : public ScreenTest {
  protected:
    GuideOriginBoxTest() {
        QSettings settings = caldav::ProgramSettings();
        settings.remove(QStringLiteral("guide"));
        settings.sync();
        EXPECT_TRUE(server_.Start());
    }

    // "Origem do guia..." in Ana's agenda.
    GuideOriginBox* OpenBox() {
        OpenAgendaFor("Ana");
        auto* menu = agenda()->findChild<QAction*>(QStringLiteral("OrigemGuia"));
        EXPECT_NE(menu, nullptr);
        menu->trigger();
        auto* box = agenda()->findChild<GuideOriginBox*>();
        EXPECT_NE(box, nullptr);
        return box;
    }
    void TypeAddress(GuideOriginBox* box, const QString& path) {
        auto* address = Control<QLineEdit>(box, "Endereco");
        address->selectAll();
        QTest::keyClick(address, Qt::Key_Delete);
        Type(address, server_.Url(path).toString());
    }
    // What the box says of its check, as a screen reader hears it.
    QString Finding(GuideOriginBox* box) const {
        QAccessibleInterface* label =
            QAccessible::queryAccessibleInterface(Control<QLabel>(box, "Verificacao"));
        return label == nullptr ? QString() : label->text(QAccessible::Name);
    }

    LocalHttpServer server_;
};

TEST_F(GuideOriginBoxTest, AnAddressIsCheckedBeforeTheBoxTakesIt) {
    server_.Put("/pagina", {"<!DOCTYPE html>\n<html><body>Guia de TV</body></html>", {}, {}});
    server_.Put("/guia.xml.gz", {Gzipped(kGuide), "\"g\"", {}});
    QPointer<GuideOriginBox> box = OpenBox();
    ASSERT_TRUE(box);

    struct Case {
        const char* path;
        QString finding;
    };
    const Case cases[] = {
        {"/nada.xml", QStringLiteral("Não há guia nesse endereço (HTTP 404).")},
        {"/pagina", QStringLiteral("O endereço mostra uma página da web, não um guia.")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.path);
        TypeAddress(box, QString::fromLatin1(test.path));
        Click(Control<QPushButton>(box, "OK"));
        EXPECT_TRUE(box->Checking());
        EXPECT_EQ(Finding(box), QStringLiteral("Verificando o endereço..."));
        EXPECT_FALSE(Control<QPushButton>(box, "OK")->isEnabled());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !box->Checking(); }, 30000));
        EXPECT_EQ(Finding(box), test.finding);
        ASSERT_TRUE(box);
        EXPECT_TRUE(box->isVisible());
        EXPECT_TRUE(Control<QPushButton>(box, "OK")->isEnabled());
        EXPECT_EQ(flow().Feed(), nullptr);
    }

    // A gzipped guide passes: the box closes and the guide follows it.
    TypeAddress(box, QStringLiteral("/guia.xml.gz"));
    Click(Control<QPushButton>(box, "OK"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return box.isNull() || !box->isVisible(); }, 30000));
    ASSERT_NE(flow().Feed(), nullptr);
    EXPECT_EQ(flow().Feed()->Origin()->address, server_.Url(QStringLiteral("/guia.xml.gz")));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return flow().Feed()->CurrentPhase() == GuideFeed::Phase::Ready; }, 30000))
        << flow().Feed()->Status().toStdString();
    EXPECT_EQ(flow().Feed()->Look().Guide().ProgrammeCount(), 1u);
}

TEST_F(GuideOriginBoxTest, ACheckThatHangsCanBeCancelledAndEndsAtItsTimeLimit) {
    server_.Put("/lento.xml",
                {.body = {}, .etag = {}, .lastModified = {}, .status = 200, .silent = true});
    QPointer<GuideOriginBox> box = OpenBox();
    ASSERT_TRUE(box);
    TypeAddress(box, QStringLiteral("/lento.xml"));
    QTest::keyClick(Control<QLineEdit>(box, "Endereco"), Qt::Key_Return);
    ASSERT_TRUE(box->Checking());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !server_.Requests().empty(); }, 30000));

    // The box answers meanwhile; Cancelar stops the check, and the box stays.
    Click(Control<QPushButton>(box, "Cancelar"));
    ASSERT_TRUE(box);
    EXPECT_TRUE(box->isVisible());
    EXPECT_FALSE(box->Checking());
    EXPECT_EQ(Finding(box), QStringLiteral("A verificação do endereço foi cancelada."));
    EXPECT_TRUE(Control<QLineEdit>(box, "Endereco")->isEnabled());

    box->SetCheckTimeLimit(std::chrono::milliseconds(300));
    Click(Control<QPushButton>(box, "OK"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !box->Checking(); }, 30000));
    EXPECT_EQ(Finding(box), QStringLiteral("O servidor não respondeu em 1 segundo."));
    EXPECT_EQ(flow().Feed(), nullptr);

    // With no check under way, Escape closes the box.
    QTest::keyClick(Control<QLineEdit>(box, "Endereco"), Qt::Key_Escape);
    ASSERT_TRUE(QTest::qWaitFor([&] { return box.isNull() || !box->isVisible(); }, 30000));
    EXPECT_EQ(flow().Feed(), nullptr);
}

}  // namespace
}  // namespace rolmena::testing
