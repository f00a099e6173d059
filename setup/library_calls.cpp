// The setup program's binding to Tavcon6.dll: lookup by name at each use.
#include "setup/library_calls.h"

#include "setup/tavcon.h"
#include "setup/texts.h"

namespace tavcon {

namespace {

typedef void(VXLAPI* RegisterWindowEntry)(void* window, uint32_t message, int32_t irq);
typedef void(VXLAPI* RestoreIRQxEntry)(void);
typedef int32_t(VXLAPI* TestPcVersionEntry)(CardSettings* settings);
typedef int32_t(VXLAPI* TunerEntry)(int32_t tunerPort, int32_t channel);
typedef int32_t(VXLAPI* NoArgumentEntry)(void);
typedef void(VXLAPI* TestResultEntry)(int32_t* total, int32_t* good);
typedef int32_t(VXLAPI* DataAcquisitionEntry)(int32_t index, InfoRecord* record);

template <typename Entry>
Entry Find(const char* name)
{
    return reinterpret_cast<Entry>(FindExport(name));
}

} // namespace

void* FindExport(const char* name)
{
    void* entry = App.library ? App.library->Lookup(name) : nullptr;
    if (!entry && App.dialog)
        App.dialog->ShowMessage(kExportMissing, kErrorCaption, MessageIcon::Error);
    return entry;
}

bool ChannelInRange(int32_t channel) { return channel >= 1 && channel <= 105; }

void CallRegisterWindow(void* window, uint32_t message, int32_t irq)
{
    if (auto entry = Find<RegisterWindowEntry>("RegisterWindow"))
        entry(window, message, irq);
}

void CallRestoreIRQx()
{
    if (auto entry = Find<RestoreIRQxEntry>("RestoreIRQx"))
        entry();
}

void CallTestPcVersion(CardSettings* settings)
{
    if (auto entry = Find<TestPcVersionEntry>("TestPcVersion"))
        entry(settings);
}

void CallTuner(int32_t tunerPort, int32_t channel)
{
    if (!ChannelInRange(channel))
        return;
    if (auto entry = Find<TunerEntry>("Tuner"))
        entry(tunerPort, channel);
}

void CallRetrieveCard()
{
    if (auto entry = Find<NoArgumentEntry>("RetrieveCard"))
        entry();
}

int32_t CallReceiveInfo()
{
    auto entry = Find<NoArgumentEntry>("ReceiveInfo");
    return entry ? entry() : 0;
}

bool CallTestResult(int32_t* total, int32_t* good)
{
    auto entry = Find<TestResultEntry>("TestResult");
    if (!entry)
        return false;
    entry(total, good);
    return true;
}

int32_t CallDataAcquisition(int32_t index, InfoRecord* record)
{
    auto entry = Find<DataAcquisitionEntry>("DataAcquisition");
    return entry ? entry(index, record) : 0;
}

void CallCtrlIntr(int32_t enable)
{
    if (App.ctrlIntr)
        App.ctrlIntr(enable);
}

} // namespace tavcon
