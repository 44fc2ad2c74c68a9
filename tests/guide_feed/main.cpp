#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTemporaryDir>

// The feed runs on a plain event loop; the user's settings stay out of reach.
// The process runs in the C locale, so that every number the tests read
// proves the Portuguese form is the feed's own.
int main(int argc, char* argv[]) {
    const QTemporaryDir settings;
    qputenv("XDG_CONFIG_HOME", settings.path().toLocal8Bit());
    qputenv("LC_ALL", "C");
    QCoreApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
