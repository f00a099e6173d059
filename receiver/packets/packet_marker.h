// The first byte of every packet the card hands over and the library
// keeps. Alone in this header so that a program that only reads packets,
// such as the kit's vxlcap-info.exe (built from its source alone), takes
// it from here too.
#ifndef VXL_RECEIVER_PACKETS_PACKET_MARKER_H
#define VXL_RECEIVER_PACKETS_PACKET_MARKER_H

#include <stdint.h>

constexpr uint8_t kPacketMarker = 0xDF;

#endif
