// Compiled with the include directories of the shipped code: the receiver's
// own headers are found, those of the virtual card and the tests are not.
#if PROBE == 0
#include "receiver/config/config_keys.h"
#include "platform/port_io.h"
#elif PROBE == 1
#include "sim/station.h"
#elif PROBE == 2
#include "tests/support/fault_cards.h"
#endif
int probe;
