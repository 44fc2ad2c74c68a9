#pragma once

namespace rolmena {

// Qt ends the program with abort() when it reaches no window system: no
// DISPLAY, an X server that refuses the connection or is not up yet. That is
// no crash, and a core dump or a crash report would only mislead. Between
// these two calls, which bracket the application's construction, a fatal
// message from Qt is printed as usual, followed by a plain sentence, and the
// program ends with exit code 1 instead.
void ReportStartUpFailurePlainly();
void StopReportingStartUpFailure();

}  // namespace rolmena
