// What the stand-in driver vxlrcv.vxd lets a test see: a snapshot of its
// requests, its notification state and the card behind it, read through the
// module's export VxdProbe (GetModuleHandleA("vxlrcv.vxd")).
#ifndef VXL_SIM_WINE_VXD_VXD_PROBE_H
#define VXL_SIM_WINE_VXD_VXD_PROBE_H

#include <stdint.h>

struct VxdRecord {
    uint32_t window;
    uint32_t message;
    uint32_t irq;
};

struct VxdSnapshot {
    uint32_t size;              // sizeof(VxdSnapshot), set by the caller
    uint32_t requests[4];       // requests seen, by code 1..3 (index 0: any other code)
    VxdRecord last[4];          // the record of the last request of each code
    uint32_t badRequests;       // input missing or not 12 bytes
    // notification
    uint32_t registered;        // a line is hooked
    uint32_t window;
    uint32_t message;
    uint32_t irq;
    uint32_t armed;             // the next interrupt will be posted
    uint32_t posts;             // messages posted
    uint32_t restoredIrq;       // the line given back by the last request 3
    // the card
    uint32_t cardIrq;
    uint32_t interruptOperation;
    uint32_t interruptRequests;
    uint32_t irqAsserted;
    uint32_t decoderProgrammed;
    uint32_t decoderMode;
    uint32_t decoderMagazine;
    uint32_t pendingPackets;
    uint32_t packetsRead;
    uint32_t tuned;
    uint32_t tunedPictureKHz;   // picture carrier the tuner is set to
    uint32_t stationPackets;    // packets the stations passed to the decoder
    uint64_t clockUs;           // the card's clock
    uint32_t trappedAccesses;   // port instructions answered
    uint32_t configOk;          // the configuration file was read (or none was named)
};

// Exported by vxlrcv.vxd (stdcall, undecorated): fills *snapshot, returns 1.
typedef int(__stdcall* VxdProbeFunction)(VxdSnapshot* snapshot);

#endif
