// Application start-up: InitRcv (application build only). Every step runs
// whatever the earlier ones found; the configuration is judged only at the
// end, so a bad port, line or magazine is still used for the set-up.
#include "include/vxlrcv.h"
#include "receiver/config/config_reader.h"
#include "receiver/config/config_state.h"
#include "receiver/port/card_port.h"

extern "C" int32_t VXLAPI InitRcv(void* window, uint32_t message)
{
    PortCall call; // one budget for all the steps
    char entries[kRegisterEntryCount][kRegisterValueSize];
    ReadCardConfiguration();
    ReadRegisterEntries(entries);

    RegisterWindow(window, message);
    TestPcVersion();
    Tuner();

    // Whole-string matches in the read order; earlier registrations stay.
    for (int keyNumber : kRegisterReadOrder) {
        const RegisterEntry& entry = kRegisterEntries[keyNumber - 1];
        if (IsSelectingValue(keyNumber, entries[keyNumber - 1]))
            RegisterInfo(entry.number, entry.infoClass);
    }

    const CardSettings& settings = ConfigRoom.Settings;
    if (!IsCardBase(settings.port))
        return VXL_INIT_BAD_PORT;
    if (!IsCardIrq(settings.irq))
        return VXL_INIT_BAD_IRQ;
    if (settings.magazine > 7)
        return VXL_INIT_BAD_MAGAZINE;
    return settings.reserved;
}
