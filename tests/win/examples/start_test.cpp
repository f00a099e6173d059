// A program on the start-up of the programs that use MSVCRT.DLL, built as
// they are (no MinGW start-up or library): a static object is constructed
// before main and destroyed after it, main gets the arguments as typed, a
// function given to atexit runs before the static object's destructor (the
// reverse order of registration), output that was never flushed reaches
// the file at exit, and main's result is the exit code. start_test.sh runs
// it and checks what it printed.
#include <stdio.h>
#include <stdlib.h>

namespace {

int constructed = 0;

struct Global {
    Global() { constructed = 1; }
    ~Global() { printf("destroyed\n"); }
};

Global global;

void Goodbye() { printf("goodbye\n"); }

} // namespace

int main(int argc, char** argv)
{
    printf("constructed %d\n", constructed);
    for (int i = 1; i < argc; ++i)
        printf("argv[%d]=%s\n", i, argv[i]);
    atexit(Goodbye);
    return 42;
}
