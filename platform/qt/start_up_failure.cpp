#include "platform/qt/start_up_failure.h"

#include <QMessageLogContext>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>

namespace rolmena {

namespace {

QtMessageHandler previousHandler = nullptr;

void PassOn(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (previousHandler != nullptr) {
        previousHandler(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
    }
}

void OnMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    PassOn(type, context, message);
    if (type != QtFatalMsg) {
        return;
    }
    const QByteArray display = qgetenv("DISPLAY");
    std::fprintf(stderr,
                 "O Rolmena não conseguiu abrir suas janelas: não foi possível usar a tela "
                 "gráfica (DISPLAY=\"%s\").\n",
                 display.constData());
    std::fflush(stderr);
    // Qt is half way through starting: nothing of the program's is open yet,
    // and nothing may run on the way out.
    std::_Exit(1);
}

}  // namespace

void ReportStartUpFailurePlainly() {
    previousHandler = qInstallMessageHandler(OnMessage);
}

void StopReportingStartUpFailure() {
    qInstallMessageHandler(previousHandler);
    previousHandler = nullptr;
}

}  // namespace rolmena
