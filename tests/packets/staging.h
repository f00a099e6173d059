// Helpers for tests that put encoded packets straight into StagingBuffer.
#ifndef VXL_TESTS_PACKETS_STAGING_H
#define VXL_TESTS_PACKETS_STAGING_H

#include <cstring>
#include <string>

#include "receiver/packets/packets.h"
#include "sim/broadcast/encoder.h"

inline sim::RecordSpec Spec(uint32_t number, uint8_t infoClass, const std::string& text = "x")
{
    sim::RecordSpec s;
    s.number = number;
    s.infoClass = infoClass;
    s.payload.assign(text.begin(), text.end());
    s.explicitLength = uint8_t(text.size());
    return s;
}

inline void StagePacket(const sim::Packet& p)
{
    std::memcpy(PacketRoom.StagingBuffer + PacketRoom.StagingLength, p.data(), 41);
    PacketRoom.StagingLength += 41;
}

inline void Stage(const sim::RecordSpec& s) { StagePacket(sim::EncodeRecord(s)); }

inline std::string PayloadOf(const InfoRecord& r)
{
    return std::string(reinterpret_cast<const char*>(r.Payload), r.PayloadLength);
}

#endif
