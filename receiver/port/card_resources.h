// The card's ISA resources, as its jumpers select them: the two base ports
// and the six interrupt lines; and the size of the packets it hands over. The one place they are written: the library's
// checks (receiver/port/card_port.*) and the setup program's buttons
// (setup/settings_dialog.cpp) read them here.
#ifndef VXL_RECEIVER_PORT_CARD_RESOURCES_H
#define VXL_RECEIVER_PORT_CARD_RESOURCES_H

#include <stdint.h>

// The card's two possible base ports (480 and 736); its registers are
// base+0..3 and base+8.
constexpr uint16_t kCardBaseLow = 0x1E0;
constexpr uint16_t kCardBaseHigh = 0x2E0;
constexpr int32_t kCardBases[] = {kCardBaseLow, kCardBaseHigh};

// The card's possible interrupt lines, in the setup program's button order.
constexpr int32_t kCardIrqLines[] = {5, 7, 10, 11, 12, 15};
constexpr int kCardIrqLineCount = sizeof kCardIrqLines / sizeof kCardIrqLines[0];

// One RawPacket as the card hands it over (and as a relay's datagram
// carries it, receiver/net/datagram.h).
constexpr int kPacketSize = 41;

#endif
