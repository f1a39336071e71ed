// System libraries keep a few blocks for the process's lifetime: fontconfig
// the patterns of cairo's font lookup, D-Bus (through SDL) its connection
// data. LeakSanitizer (in the asan build) is told so, and nothing else.
extern "C" const char *__lsan_default_suppressions();
extern "C" const char *__lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\n";
}
