# Precompiled headers for the libraries and programs on Qt: parsing Qt's
# headers is most of a Qt source's build, and a precompiled header takes it out
# of every source but the one that makes it. Only Qt's and the standard
# library's headers go in: the project's own change too often. The engine and
# the readers (standard C++ only) go without: their sources are small, and
# loading a precompiled header costs them what it saves.
#
# A family's first target precompiles the headers and the others reuse them
# (REUSE_FROM). GCC takes a precompiled header only where every macro defined
# on the command line that made it is defined alike (Qt's QT_<module>_LIB
# among them), where the options that shape the code are the same (-fPIC,
# which Qt gives every target that links it, the sanitizers, the debug level),
# and where no macro it looks at is defined anew. So the target with the
# fewest Qt modules of a family makes its header. Otherwise GCC warns
# (-Winvalid-pch, an error with ROLMENA_WARNINGS_AS_ERRORS).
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

# The guide feed and the calendar publisher.
set(ROLMENA_QT_NETWORK_HEADERS
    ${ROLMENA_QT_CORE_HEADERS}
    <QNetworkAccessManager>
    <QNetworkReply>
    <QNetworkRequest>
    <QSslError>
)

# The windows, the platform on Qt, the command line and the programs on them.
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
