#include "receiver/packets/crc.h"

#include "receiver/packets/packets.h"

uint16_t PacketCrc(const uint8_t* bytes, int count) { return CrcRun(bytes, count); }
