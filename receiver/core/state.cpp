#include "receiver/core/state.h"

constinit LibraryState Lib;

void ResetLibraryState()
{
    static constexpr LibraryState loadState;
    Lib = loadState;
    Lib.DriverHandle = INVALID_HANDLE_VALUE;
}
