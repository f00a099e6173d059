// Card detection and decoder set-up: TestPcVersion, RetrieveCard.
#include "receiver/card/detect.h"

#include "receiver/config/config_state.h"
#include "receiver/port/card_port.h"
#include "receiver/tuner/tuner.h"

namespace {

// Fixed bytes of the decoder programming around the three settings.
constexpr uint8_t kDecoderLead = 0;
constexpr uint8_t kDecoderFixed1 = 7;
constexpr uint8_t kDecoderFixed2 = 3;
constexpr uint8_t kDecoderSecond = 39;
constexpr int32_t kMagazineMask = 7;

// The whole detection on the library's own CardSettings. Returns 1 found,
// 0 none; the kind code and the detection value are written to
// the configuration room's Settings: the card kind, or VXL_INIT_SETUP_INCOMPLETE when the card
// answered but its set-up was cut short.
int32_t DetectCard()
{
    const uint16_t base = ConfigRoom.Settings.port;
    AssumeThreeWireTuner();
    // A card found by an earlier detection is not reported again unless it
    // answers this time too.
    SetDetectionResult(0);
    uint8_t kind = ReadCardKind(base);
    if (kind == 0)
        return 0;
    if (kind == kKindUpper) {
        // Found, but no further set-up: no queries, no commands.
        SetDetectionResult(kind);
        SetKindCode(kind);
        return 1;
    }
    // The kind is the card's first answer: the set-up's handshakes are
    // waited out through a stall from its first query on.
    CountCardAnswered();
    const bool version = QueryVersion(base) >= 0;
    const bool features = QueryFeatures(base) >= 0;
    const bool tunerType = QueryTunerType(base) >= 0;
    int32_t kindCode = kind;
    if (CardRoom.CardVersion != 0 && (CardRoom.CardFeatures & kFeatureInterrupts)) {
        CardRoom.InterruptOperation = 1;
        kindCode = CardRoom.CardVersion;
    } else {
        CardRoom.InterruptOperation = 0;
    }
    SetKindCode(kindCode);
    if (CardRoom.InterruptOperation) {
        DecoderSettings receiving = {kDecoderReceiving, kDecoderSecond,
                                     uint8_t(ConfigRoom.Settings.magazine & kMagazineMask)};
        ProgramDecoder(base, receiving);
        CommandAndWait(base, kCmdClose);
        SwitchInterruptOperation(base, true);
        SwitchInterruptRequests(base, true);
    }
    // Cut short: a query left without its reply, or a byte the card did not
    // take (which ends the call's waits).
    const bool complete = version && features && tunerType && !CallWaitsEnded();
    SetDetectionResult(complete ? kind : VXL_INIT_SETUP_INCOMPLETE);
    return 1;
}

} // namespace

uint8_t ReadCardKind(uint16_t base)
{
    // Upper window: its first register holds 4 on a card of that kind.
    if (CardIn(base, kUpperWindow) == kKindUpper)
        return kKindUpper;
    // Main window: with no reply pending the controller shows its kind code
    // on DataRegister. The status read first lets a stale handshake settle.
    CardIn(base, kStatusRegister);
    uint8_t kind = CardIn(base, kDataRegister);
    if (kind == kKindMain74 || kind == kKindMain202)
        return kind;
    return 0;
}

int32_t QueryVersion(uint16_t base)
{
    CardRoom.CardVersion = 0;
    int32_t reply = QueryCard(base, kQueryVersion);
    if (reply >= 0)
        CardRoom.CardVersion = reply;
    return reply;
}

int32_t QueryFeatures(uint16_t base)
{
    CardRoom.CardFeatures = 0;
    int32_t reply = QueryCard(base, kQueryFeatures);
    if (reply >= 0)
        CardRoom.CardFeatures = reply;
    return reply;
}

void ProgramDecoder(uint16_t base, const DecoderSettings& settings)
{
    CardOut(base, kControlRegister, kControlDecoderSetup);
    CommandAndWait(base, kCmdDecoder);
    CommandAndWait(base, kDecoderLead);
    CommandAndWait(base, settings.mode);
    CommandAndWait(base, kDecoderFixed1);
    CommandAndWait(base, settings.second);
    CommandAndWait(base, kDecoderFixed2);
    CommandAndWait(base, settings.magazine);
}

void SwitchInterruptOperation(uint16_t base, bool on)
{
    CommandAndWait(base, kCmdInterruptOperation);
    CommandAndWait(base, on ? kSwitchOn : kSwitchOff);
}

void SwitchInterruptRequests(uint16_t base, bool on)
{
    CommandAndWait(base, kCmdInterruptRequest);
    CommandAndWait(base, on ? kSwitchOn : kSwitchOff);
}

#ifndef VXLRCV_SETUP_BUILD
extern "C" int32_t VXLAPI TestPcVersion(void)
{
    PortCall call;
    return DetectCard();
}
#else
// Copies port, frame code, IRQ, magazine and region (offsets 0..17) from the
// caller's record, and writes the results back into it as well. Without a
// record there is nothing to detect for. The record is read before the
// card is reached and written after: a bad address faults outside the call's
// port state, which then has nothing to undo.
extern "C" int32_t VXLAPI TestPcVersion(CardSettings* settings)
{
    if (settings == nullptr)
        return 0;
    TakeSetupSettings(*settings);
    int32_t found;
    {
        PortCall call;
        found = DetectCard();
    }
    if (found) {
        settings->reserved = ConfigRoom.Settings.reserved;
        settings->kindCode = ConfigRoom.Settings.kindCode;
    }
    return found;
}
#endif

extern "C" int32_t VXLAPI RetrieveCard(void)
{
    PortCall call;
    const uint16_t base = ConfigRoom.Settings.port;
    SwitchInterruptOperation(base, false);
    SwitchInterruptRequests(base, false);
    ProgramDecoder(base, CardRoom.IdleDecoder);
    return 0;
}
