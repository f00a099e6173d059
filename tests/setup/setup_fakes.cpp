#include "tests/setup/setup_fakes.h"

#include <cstdio>

namespace fake {

namespace {

Library* current = nullptr;

void Log(const std::string& call) { current->calls.push_back(call); }

std::string Settings(const CardSettings* s)
{
    char text[64];
    std::snprintf(text, sizeof text, "(%u,%d,%d,%d)", s->port, s->irq, s->magazine, s->region);
    return text;
}

void VXLAPI RegisterWindow(void*, uint32_t message, int32_t irq)
{
    Log("RegisterWindow(" + std::to_string(message) + "," + std::to_string(irq) + ")");
}
void VXLAPI RestoreIRQx() { Log("RestoreIRQx"); }
int32_t VXLAPI TestPcVersion(CardSettings* settings)
{
    Log("TestPcVersion" + Settings(settings));
    settings->kindCode = current->kindCode;
    return 1;
}
int32_t VXLAPI Tuner(int32_t tunerPort, int32_t channel)
{
    Log("Tuner(" + std::to_string(tunerPort) + "," + std::to_string(channel) + ")");
    current->tunedChannel = channel;
    current->freshlyTuned = true;
    return 1;
}
int32_t VXLAPI RegisterInfo(int32_t number, int32_t infoClass)
{
    Log("RegisterInfo(" + std::to_string(number) + "," + std::to_string(infoClass) + ")");
    return 1;
}
int32_t VXLAPI RetrieveCard()
{
    Log("RetrieveCard");
    return 0;
}
int32_t VXLAPI CtrlIntr(int32_t enable)
{
    Log("CtrlIntr(" + std::to_string(enable) + ")");
    return 1;
}
int32_t VXLAPI ReceiveInfo()
{
    Log("ReceiveInfo");
    Library& lib = *current;
    if (lib.freshlyTuned) {
        lib.freshlyTuned = false;
        lib.total += lib.packetsOnChannel[lib.tunedChannel];
    }
    lib.ready.clear();
    if (!lib.batches.empty()) {
        lib.ready = lib.batches.front();
        lib.batches.pop_front();
    }
    return static_cast<int32_t>(lib.ready.size());
}
void VXLAPI TestResult(int32_t* total, int32_t* good)
{
    Log("TestResult");
    *total = current->total;
    *good = current->good;
}
int32_t VXLAPI DataAcquisition(int32_t index, InfoRecord* record)
{
    Log("DataAcquisition(" + std::to_string(index) + ")");
    if (current->failingIndexes.count(index) || index >= static_cast<int32_t>(current->ready.size()))
        return 0;
    *record = current->ready[index];
    return 1;
}

} // namespace

Library::Library() { current = this; }
Library::~Library() { current = nullptr; }

void* Library::Lookup(const char* name)
{
    std::string n = name;
    if (!loadable || missing.count(n))
        return nullptr;
    static const std::map<std::string, void*> exports = {
        {"RegisterWindow", reinterpret_cast<void*>(&RegisterWindow)},
        {"RestoreIRQx", reinterpret_cast<void*>(&RestoreIRQx)},
        {"TestPcVersion", reinterpret_cast<void*>(&TestPcVersion)},
        {"Tuner", reinterpret_cast<void*>(&Tuner)},
        {"RegisterInfo", reinterpret_cast<void*>(&RegisterInfo)},
        {"RetrieveCard", reinterpret_cast<void*>(&RetrieveCard)},
        {"CtrlIntr", reinterpret_cast<void*>(&CtrlIntr)},
        {"ReceiveInfo", reinterpret_cast<void*>(&ReceiveInfo)},
        {"TestResult", reinterpret_cast<void*>(&TestResult)},
        {"DataAcquisition", reinterpret_cast<void*>(&DataAcquisition)},
    };
    auto found = exports.find(n);
    return found == exports.end() ? nullptr : found->second;
}

InfoRecord Record(uint8_t infoClass, uint32_t number)
{
    InfoRecord record = {};
    record.Class = infoClass;
    record.Number = number;
    return record;
}

} // namespace fake
