// Loads each shipped DLL as an application would (without the driver), finds
// every export by name and by ordinal, checks the unused ordinals, and calls
// every export with its argument count, checking that it removes exactly its
// arguments. Ports are answered by the port trap with an empty slot. The
// tables below (with the argument counts, which no .def file gives) are
// checked against the DLLs' .def files, the one source of the exports.
//
//   win_exports_test VXLRCV.DEF TAVCON6.DEF
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>

#include "call_stdcall.h"
#include "include/vxlrcv.h"
#include "sim/wine/port_trap.h"

namespace {

struct Export {
    const char* name;
    int ordinal;
    int arguments;
};

const Export kApplicationExports[] = {
    {"TestPcVersion", 2, 0}, {"RegisterInfo", 3, 2}, {"CancelInfo", 4, 2},   {"RegisterWindow", 6, 2},
    {"DataAcquisition", 7, 2}, {"RetrieveCard", 8, 0}, {"CtrlIntr", 9, 1},   {"ReceiveInfo", 10, 0},
    {"TestResult", 11, 2},   {"Check", 12, 1},        {"Tuner", 13, 0},      {"InitRcv", 16, 2},
};

const Export kSetupExports[] = {
    {"TestPcVersion", 2, 1}, {"RegisterInfo", 3, 2}, {"CancelInfo", 4, 2},   {"RegisterWindow", 6, 3},
    {"DataAcquisition", 7, 2}, {"RetrieveCard", 8, 0}, {"CtrlIntr", 9, 1},   {"ReceiveInfo", 10, 0},
    {"TestResult", 11, 2},   {"Check", 12, 1},        {"Tuner", 13, 2},      {"RestoreIRQx", 16, 0},
};

int passed = 0;
int failed = 0;

void Expect(bool ok, const char* dll, const char* what, const char* name)
{
    if (ok) {
        ++passed;
    } else {
        ++failed;
        std::printf("FAILED %s: %s %s\n", dll, what, name);
    }
}

// Arguments that are valid for every export: pointers go to buffers large
// enough for what the export writes.
void ArgumentsFor(const char* name, uint32_t* args, CardSettings* settings, InfoRecord* record, int32_t* counts)
{
    std::memset(args, 0, 4 * sizeof *args);
    if (!std::strcmp(name, "TestPcVersion")) {
        args[0] = reinterpret_cast<uint32_t>(settings);
    } else if (!std::strcmp(name, "RegisterInfo") || !std::strcmp(name, "CancelInfo")) {
        args[0] = 2;
        args[1] = 1;
    } else if (!std::strcmp(name, "RegisterWindow") || !std::strcmp(name, "InitRcv")) {
        args[1] = 2258;
        args[2] = 10;
    } else if (!std::strcmp(name, "DataAcquisition")) {
        args[1] = reinterpret_cast<uint32_t>(record);
    } else if (!std::strcmp(name, "TestResult")) {
        args[0] = reinterpret_cast<uint32_t>(&counts[0]);
        args[1] = reinterpret_cast<uint32_t>(&counts[1]);
    } else if (!std::strcmp(name, "Tuner")) {
        args[0] = 737;
        args[1] = 40;
    }
}

void CheckDll(const char* dll, const Export* exports, int count, const char* absent)
{
    HMODULE module = LoadLibraryA(dll);
    Expect(module != nullptr, dll, "loads without the driver", "");
    if (!module)
        return;
    for (int unused : {1, 5, 14, 15, 17})
        Expect(GetProcAddress(module, MAKEINTRESOURCEA(unused)) == nullptr, dll, "ordinal unused",
               unused == 5 ? "5" : unused == 14 ? "14" : unused == 15 ? "15" : unused == 1 ? "1" : "17");
    Expect(GetProcAddress(module, absent) == nullptr, dll, "absent from this build:", absent);
    for (int i = 0; i < count; ++i) {
        const Export& e = exports[i];
        FARPROC byName = GetProcAddress(module, e.name);
        FARPROC byOrdinal = GetProcAddress(module, MAKEINTRESOURCEA(e.ordinal));
        Expect(byName != nullptr, dll, "resolves by name", e.name);
        Expect(byOrdinal == byName, dll, "resolves by its ordinal", e.name);
        if (!byName)
            continue;
        CardSettings settings = {};
        settings.port = 736;
        settings.irq = 10;
        settings.magazine = 1;
        InfoRecord record = {};
        int32_t counts[2] = {-1, -1};
        uint32_t args[4];
        ArgumentsFor(e.name, args, &settings, &record, counts);
        int32_t delta = -1;
        CallMeasured(reinterpret_cast<const void*>(byName), args, e.arguments, &delta);
        Expect(delta == 0, dll, "removes exactly its arguments:", e.name);
    }
}

// The table holds exactly the exports of the .def file, at its ordinals.
void CheckAgainstDef(const char* path, const Export* exports, int count)
{
    std::string file = path;
    if (!file.empty() && file[0] == '/')
        file = "Z:" + file;
    std::ifstream in(file);
    Expect(bool(in), path, "opens", "");
    int listed = 0;
    char name[64];
    int ordinal;
    for (std::string line; std::getline(in, line);) {
        if (std::sscanf(line.c_str(), " %63[A-Za-z0-9_] @%d", name, &ordinal) != 2)
            continue;
        ++listed;
        bool found = false;
        for (int i = 0; i < count; ++i)
            found = found || (std::strcmp(exports[i].name, name) == 0 && exports[i].ordinal == ordinal);
        Expect(found, path, "export in this test's table at its ordinal:", name);
    }
    Expect(listed == count, path, "lists as many exports as this test's table", "");
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::printf("usage: win_exports_test VXLRCV.DEF TAVCON6.DEF\n");
        return 2;
    }
    CheckAgainstDef(argv[1], kApplicationExports, 12);
    CheckAgainstDef(argv[2], kSetupExports, 12);
    if (!InstallPortTrap(nullptr)) {
        std::printf("cannot install the port trap\n");
        return 2;
    }
    CheckDll("VxlRcv.dll", kApplicationExports, 12, "RestoreIRQx");
    CheckDll("Tavcon6.dll", kSetupExports, 12, "InitRcv");
    std::printf("%d passed, %d failed\n", passed, failed);
    return failed ? 1 : 0;
}
