// Host build only: the private-profile stand-in's record of calls, so tests
// can see which reads and writes a reader or writer makes, in which order,
// with which defaults, buffer sizes and file name spellings.
#ifndef VXL_PLATFORM_HOST_PROFILE_HOST_H
#define VXL_PLATFORM_HOST_PROFILE_HOST_H

#include <cstdint>
#include <string>
#include <vector>

namespace host {

enum class ProfileOp { ReadInt, ReadString, Write };

struct ProfileCall {
    ProfileOp op;
    std::string section;
    std::string key;
    std::string text;     // default (ReadString) or value (Write)
    int32_t number;       // default (ReadInt) or buffer size (ReadString)
    std::string fileName;
    bool operator==(const ProfileCall&) const = default;
};

struct ProfileRecorder {
    bool recording = false;
    std::vector<ProfileCall> calls;
};

// Off and empty until a test switches it on.
ProfileRecorder& ProfileCalls();

} // namespace host

#endif
