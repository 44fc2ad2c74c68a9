// The sanitizers' default options for every program of a sanitized build, so
// that the programs the build runs (the icon renderer), the tests and the
// programs they start all report alike, however they are started. The
// environment's ASAN_OPTIONS and UBSAN_OPTIONS still override them.
//
// Leaks are not looked for: Qt, fontconfig and D-Bus keep what they allocate
// until the process ends. Undefined behaviour ends the program with its stack,
// as a memory error does.
extern "C" {

__attribute__((visibility("default"), used)) const char* __asan_default_options() {
    return "detect_leaks=0";
}

__attribute__((visibility("default"), used)) const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}

}
