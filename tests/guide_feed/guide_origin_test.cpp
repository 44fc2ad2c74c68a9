#include "guide_feed/guide_origin.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

#include "feed_fixture.h"

namespace rolmena {
namespace {

TEST(GuideOriginTest, ReadsWhatTheUserTypedOrChose) {
    struct Case {
        QString text;
        std::optional<GuideOrigin::Kind> kind;  // nothing: refused
        QString described;
    };
    const QString home = QDir::homePath();
    const QString here = QDir::currentPath();
    const Case cases[] = {
        {QStringLiteral("http://guia.example/tv.xml"), GuideOrigin::Kind::Address,
         QStringLiteral("http://guia.example/tv.xml")},
        // The user and password are never shown.
        {QStringLiteral("  HTTPS://ana:segredo@guia.example:8443/tv.xml.gz "),
         GuideOrigin::Kind::Address, QStringLiteral("https://guia.example:8443/tv.xml.gz")},
        {QStringLiteral("ftp://guia.example/tv.xml"), std::nullopt, {}},
        {QStringLiteral("file:///tmp/tv.xml"), std::nullopt, {}},
        {QStringLiteral("http:///tv.xml"), std::nullopt, {}},
        {QStringLiteral(""), std::nullopt, {}},
        {QStringLiteral("/var/lib/xmltv/../xmltv/tv.xml"), GuideOrigin::Kind::File,
         QStringLiteral("/var/lib/xmltv/tv.xml")},
        {QStringLiteral("~/guias/tv.xml.gz"), GuideOrigin::Kind::File,
         home + QStringLiteral("/guias/tv.xml.gz")},
        {QStringLiteral("guias/tv.xml"), GuideOrigin::Kind::File,
         here + QStringLiteral("/guias/tv.xml")},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.text.toStdString());
        const std::optional<GuideOrigin> origin = GuideOrigin::FromText(test.text);
        ASSERT_EQ(origin.has_value(), test.kind.has_value());
        if (origin) {
            EXPECT_EQ(origin->kind, *test.kind);
            EXPECT_EQ(origin->Describe(), test.described);
        }
    }
    // The address keeps its password for this run's download.
    EXPECT_EQ(GuideOrigin::FromText(QStringLiteral("https://ana:segredo@guia.example/tv.xml"))
                  ->address.password(),
              QStringLiteral("segredo"));
}

TEST(GuideOriginTest, IsKeptInTheProgramSettingsWithoutPassword) {
    QSettings settings(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Rolmena"),
                       QStringLiteral("Rolmena"));
    settings.remove(QStringLiteral("guide"));
    settings.sync();
    EXPECT_FALSE(SavedGuideOrigin());

    const GuideOrigin file = *GuideOrigin::FromText(QStringLiteral("/srv/xmltv/guia.xml"));
    SaveGuideOrigin(file);
    EXPECT_EQ(SavedGuideOrigin(), file);

    SaveGuideOrigin(
        *GuideOrigin::FromText(QStringLiteral("https://ana:segredo@guia.example/tv.xml")));
    const std::optional<GuideOrigin> saved = SavedGuideOrigin();
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->kind, GuideOrigin::Kind::Address);
    EXPECT_EQ(saved->address.toString(), QStringLiteral("https://ana@guia.example/tv.xml"));
    QFile kept(settings.fileName());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    const QByteArray text = kept.readAll();
    EXPECT_TRUE(text.contains("guia.example")) << text.toStdString();
    EXPECT_FALSE(text.contains("segredo")) << text.toStdString();

    // A setting edited by hand is held to what the user may type.
    settings.sync();
    settings.setValue(QStringLiteral("guide/address"), QStringLiteral("ftp://guia.example/tv.xml"));
    settings.sync();
    EXPECT_FALSE(SavedGuideOrigin());
}

}  // namespace
}  // namespace rolmena
