// Interrupt notification through the kernel driver: RegisterWindow,
// CtrlIntr, RestoreIRQx, and the three driver requests.
//
// Every request sends the one DriverRequest record (window, message, IRQ)
// with its current contents; fields an operation does not set keep what
// earlier operations left. Results are not examined.
#include "include/vxlrcv.h"
#include "receiver/card/detect.h"
#include "receiver/config/config_state.h"
#include "receiver/port/card_port.h"

namespace {

// DeviceIoControl codes of the driver.
constexpr DWORD kRequestRegister = 1; // window, message and line to report on
constexpr DWORD kRequestRearm = 2;    // report the next interrupt again
[[maybe_unused]] constexpr DWORD kRequestRestore = 3; // give the previously registered line back (setup build)

bool DriverOpen() { return CardRoom.DriverHandle != INVALID_HANDLE_VALUE; }

void SendDriverRequest(DWORD code)
{
    DeviceIoControl(CardRoom.DriverHandle, code, &CardRoom.DriverRequest, sizeof CardRoom.DriverRequest, nullptr, 0,
                    &CardRoom.DriverBytesReturned, nullptr);
}

// No line but the card's is handed to the driver.
void Register(void* window, uint32_t message, int32_t irq)
{
    if (!DriverOpen() || !IsCardIrq(irq))
        return;
    CardRoom.DriverRequest.window = uint32_t(uintptr_t(window));
    CardRoom.DriverRequest.message = message;
    CardRoom.DriverRequest.irq = uint32_t(irq);
    SendDriverRequest(kRequestRegister);
}

} // namespace

#ifndef VXLRCV_SETUP_BUILD
// The line is the configured one.
extern "C" void VXLAPI RegisterWindow(void* window, uint32_t message)
{
    Register(window, message, ConfigRoom.Settings.irq);
}
#else
extern "C" void VXLAPI RegisterWindow(void* window, uint32_t message, int32_t irq)
{
    Register(window, message, irq);
}

extern "C" void VXLAPI RestoreIRQx(void)
{
    if (DriverOpen())
        SendDriverRequest(kRequestRestore);
}
#endif

// On: re-arm the driver, then let the card request interrupts again; without
// a driver nothing at all is done. Off: only the card is told.
extern "C" int32_t VXLAPI CtrlIntr(int32_t enable)
{
    PortCall call;
    if (enable) {
        if (!DriverOpen())
            return 0;
        CardRoom.DriverRequest.window = 0;
        SendDriverRequest(kRequestRearm);
        SwitchInterruptRequests(ConfigRoom.Settings.port, true);
    } else {
        SwitchInterruptRequests(ConfigRoom.Settings.port, false);
    }
    return 0;
}
