// Card detection and decoder set-up: TestPcVersion, RetrieveCard.
#include "receiver/card/card_port.h"
#include "receiver/frame/state.h"

#ifndef VXLRCV_SETUP_BUILD
extern "C" int32_t VXLAPI TestPcVersion(void) { return 0; }
#else
extern "C" int32_t VXLAPI TestPcVersion(CardSettings*) { return 0; }
#endif

extern "C" int32_t VXLAPI RetrieveCard(void) { return 0; }
