// A complete virtual receiver: the card, its tuner on the bus lines and the
// stations on air, wired together and described by one configuration (a
// small key=value text; docs/virtual-card.md has the format).
#ifndef VXL_SIM_CARD_SETUP_H
#define VXL_SIM_CARD_SETUP_H

#include <optional>
#include <string>
#include <vector>

#include "sim/station.h"
#include "sim/tuner_bus.h"
#include "sim/virtual_card.h"

namespace sim {

struct StationEntry {
    StationConfig station;
    std::string packetsFile; // hex packets to broadcast in a loop; empty: the named broadcast
    std::string broadcast;   // name of the broadcast; empty: the default one
    std::string captureFile; // a capture to play at its recorded timing; empty: none
    double speed = 1.0;      // of the capture: K times faster; 0 as fast as the reader drains
    bool loop = false;       // play the capture over and over
    double maxGapS = 0;      // of the capture: no gap plays longer than this many seconds; 0 no cap
    MarketOptions market;    // of the default broadcast: start, date, pace, market seed
};

// Makes the packet source of a station that names no packets file. Without
// one, or when it returns an empty source, stations send placeholder packets.
using BroadcastFactory = std::function<PacketSource(const StationEntry&)>;

struct RigConfig {
    CardConfig card;
    std::optional<TunerKind> fitted; // the tuner on the bus; unset: as the reply to 252 says
    std::vector<StationEntry> stations;
    bool logPorts = false;  // keep the card's port log (grows without bound)
    std::string driverLog;  // the stand-in driver's log file; empty: none
};

// The defaults: a card of kind 202 at port 736 that works with interrupts
// (version 0x21, features 2) on IRQ 10, a two-wire tuner, and one station
// on channel 40 carrying magazine 1.
RigConfig DefaultRigConfig();

// Reads a configuration text over the defaults. Returns false and a message
// naming the line on the first error.
bool ParseRigConfig(const std::string& text, RigConfig* config, std::string* error);
// `badCapture`, when given, tells that the error is a station's capture
// file that cannot be used.
bool LoadRigConfig(const std::string& path, RigConfig* config, std::string* error, bool* badCapture = nullptr);

// Packets as hex text: one packet of 41 bytes a line, bytes separated by
// blanks or not; '#' starts a comment.
bool ParsePacketText(const std::string& text, std::vector<Packet>* packets, std::string* error);

// The card, its tuner and its stations. The card's tuner port feeds the
// tuner; every clock step runs the stations. Not copyable: the card's
// listeners point into it.
class VirtualRig {
public:
    explicit VirtualRig(const RigConfig& config = DefaultRigConfig(), const BroadcastFactory& broadcast = nullptr);
    VirtualRig(const VirtualRig&) = delete;
    VirtualRig& operator=(const VirtualRig&) = delete;

    VirtualCard& Card() { return card_; }
    TunerBus& Tuner() { return tuner_; }
    std::vector<Station>& Stations() { return stations_; }
    const RigConfig& Config() const { return config_; }

    // Power-on: card, tuner and broadcasts back to time 0.
    void Reset();

private:
    RigConfig config_;
    VirtualCard card_;
    TunerBus tuner_;
    std::vector<Station> stations_;
};

// The tuner kind a reply to the tuner-type query stands for.
TunerKind FittedTunerFor(int tunerTypeReply);

} // namespace sim

#endif
