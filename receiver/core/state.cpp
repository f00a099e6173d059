#include "receiver/core/state.h"

constinit LibraryState Lib;
