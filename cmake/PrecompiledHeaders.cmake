# Precompiled headers: the system headers that nearly every source of a target
# includes (the standard library, Qt, GoogleTest) are parsed once per family of
# targets instead of once per source, which is most of a Qt source's build.
# Only system headers go in: the project's own change too often.
#
# A target either precompiles a family's headers itself or reuses those of
# another target built with the same flags (REUSE_FROM). GCC only takes a
# precompiled header made with the same options and the same definitions of
# the macros it looks at (Qt's QT_GUI_LIB, QT_WIDGETS_LIB, QT_NETWORK_LIB; -fPIC,
# which Qt gives every target linking it; the sanitizers); otherwise it warns
# (-Winvalid-pch, an error with ROLMENA_WARNINGS_AS_ERRORS) and parses the
# headers as usual. Qt's test library defines the test's own folders, so a
# family with QTest is not shared between folders.
#
# -DCMAKE_DISABLE_PRECOMPILE_HEADERS=ON builds without them, for instance to
# find a source that misses an include.

set(ROLMENA_STANDARD_HEADERS
    <algorithm>
    <array>
    <chrono>
    <cstddef>
    <cstdint>
    <filesystem>
    <functional>
    <map>
    <memory>
    <optional>
    <stdexcept>
    <string>
    <string_view>
    <system_error>
    <vector>
)

# Qt without its widgets: the calendar publisher and the guide feed.
set(ROLMENA_QT_CORE_HEADERS
    ${ROLMENA_STANDARD_HEADERS}
    <QByteArray>
    <QDateTime>
    <QDir>
    <QHash>
    <QObject>
    <QString>
    <QStringList>
    <QTimer>
    <QUrl>
)

set(ROLMENA_QT_NETWORK_HEADERS
    ${ROLMENA_QT_CORE_HEADERS}
    <QNetworkAccessManager>
    <QNetworkReply>
    <QNetworkRequest>
    <QSslError>
)

# The windows, the platform on Qt and the command line.
set(ROLMENA_QT_WIDGETS_HEADERS
    ${ROLMENA_QT_CORE_HEADERS}
    <QAbstractListModel>
    <QAccessible>
    <QAction>
    <QApplication>
    <QCloseEvent>
    <QDialog>
    <QImage>
    <QKeyEvent>
    <QLabel>
    <QLineEdit>
    <QListWidget>
    <QMainWindow>
    <QMenu>
    <QMenuBar>
    <QMouseEvent>
    <QPainter>
    <QPushButton>
    <QScrollBar>
    <QVBoxLayout>
    <QWidget>
)

# The tests: GoogleTest, and what the tests of programs on Qt drive them with.
set(ROLMENA_GTEST_HEADERS
    ${ROLMENA_STANDARD_HEADERS}
    <fstream>
    <ostream>
    <gtest/gtest.h>
)

set(ROLMENA_QT_WIDGETS_TEST_HEADERS
    ${ROLMENA_QT_WIDGETS_HEADERS}
    <fstream>
    <ostream>
    <gtest/gtest.h>
    <QProcess>
    <QStandardPaths>
    <QTemporaryDir>
)
