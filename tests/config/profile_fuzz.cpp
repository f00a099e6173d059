// libFuzzer target for the private-profile stand-in: any file content,
// then reads into small buffers and a write; the sanitizers catch any
// out-of-bounds access, the checks any broken length or lost write.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/win32_api.h"

namespace {

// The stand-in Windows directory: VXL_WINDOWS_DIR as the script sets it.
std::string Directory()
{
    static std::string dir = [] {
        const char* d = std::getenv("VXL_WINDOWS_DIR");
        std::string chosen = d && *d ? d : "/tmp/vxl-profile-fuzz-" + std::to_string(getpid());
        setenv("VXL_WINDOWS_DIR", chosen.c_str(), 1);
        mkdir(chosen.c_str(), 0777);
        return chosen;
    }();
    return dir;
}

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = Directory() + "/vxlrcv6.ini";
    if (FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, file);
        std::fclose(file);
    }
    const char* sections[] = {"S", "[", "", " s ", "\x81"};
    const char* keys[] = {"k", "=", "", "K", "\x81k"};
    const DWORD buffer = size > 0 ? 1 + data[0] % 8 : 6;
    for (const char* section : sections)
        for (const char* key : keys) {
            char value[8];
            DWORD length = GetPrivateProfileStringA(section, key, "'d'", value, buffer, "VXLRCV6.ini");
            Check(length < buffer && std::strlen(value) == length);
            GetPrivateProfileIntA(section, key, 7, "vxlrcv6.ini");
        }
    Check(WritePrivateProfileStringA("S", "new", "1", "Vxlrcv6.ini"));
    Check(GetPrivateProfileIntA("s", "NEW", 7, "vxlrcv6.ini") == 1);
    return 0;
}
