// Host build only: the stand-in for the Windows private-profile functions
// (GetPrivateProfileIntA, GetPrivateProfileStringA, WritePrivateProfileStringA).
// It follows what the platform does, with Wine's implementation as the
// reference (tests/config/profile_contract.h holds the cases both pass):
//
// - A bare file name lives in the stand-in Windows directory, named by the
//   environment variable VXL_WINDOWS_DIR (default $HOME/.vxlrcv/windows, or
//   ./windows without HOME). File names match case-blind in that directory.
// - The file is parsed in full on every call: lines end at CR or LF, blank
//   lines vanish, names and values are trimmed, "[name]" opens a section,
//   a line without "=" is a key without a value (it reads as absent).
//   Only the first section of a name and the first key of a name count.
// - Section and key names match case-blind over ASCII letters only; a GBK
//   double-byte character (lead byte 0x81..0xFE) is compared exactly, so its
//   trail byte is never folded. All other bytes pass through unchanged.
// - A write rewrites the whole file from the parsed lines, with CRLF ends:
//   an existing key keeps its place and spelling, a new key goes to the end
//   of its section, a new section to the end of the file.
#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/host/profile_host.h"
#include "platform/win32_api.h"

namespace {

void Record(host::ProfileOp op, LPCSTR section, LPCSTR key, LPCSTR text, int32_t number, LPCSTR fileName)
{
    host::ProfileRecorder& recorder = host::ProfileCalls();
    if (recorder.recording)
        recorder.calls.push_back({op, section ? section : "", key ? key : "", text ? text : "", number,
                                  fileName ? fileName : ""});
}

struct ProfileKey {
    std::string name;
    bool hasValue = false;
    std::string value;
};

struct ProfileSection {
    std::string name; // empty for the keys before the first header
    std::vector<ProfileKey> keys;
};

using Profile = std::vector<ProfileSection>;

// What the platform trims around names and values (0x1A: the old end-of-file mark).
bool IsBlank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r') || c == 0x1A; }

bool IsLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

unsigned char FoldAscii(unsigned char c) { return (c >= 'a' && c <= 'z') ? (unsigned char)(c - 'a' + 'A') : c; }

// Case-blind over ASCII letters; a double-byte character must match exactly.
bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = (unsigned char)a[i];
        unsigned char y = (unsigned char)b[i];
        if (IsLeadByte(x) && i + 1 < a.size()) {
            if (x != y || a[i + 1] != b[i + 1])
                return false;
            ++i;
        } else if (FoldAscii(x) != FoldAscii(y)) {
            return false;
        }
    }
    return true;
}

std::string Trim(const char* begin, const char* end)
{
    while (begin < end && IsBlank((unsigned char)*begin))
        ++begin;
    while (end > begin && IsBlank((unsigned char)end[-1]))
        --end;
    return std::string(begin, end);
}

// A NUL inside a line ends the name or value it falls in. The blanks before
// it go too, so that a name reads the same once the file has been written
// back without the NUL.
std::string TrimUpToNul(const char* begin, const char* end)
{
    const char* nul = static_cast<const char*>(std::memchr(begin, '\0', size_t(end - begin)));
    return Trim(begin, nul ? nul : end);
}

std::string RequestName(const char* name) { return Trim(name, name + std::strlen(name)); }

Profile Parse(const std::string& bytes)
{
    Profile profile(1);
    const char* p = bytes.data();
    const char* end = p + bytes.size();
    while (p < end) {
        const char* lineEnd = p;
        while (lineEnd < end && *lineEnd != '\r' && *lineEnd != '\n')
            ++lineEnd;
        const char* lineStart = p;
        p = lineEnd < end ? lineEnd + 1 : end;

        while (lineStart < lineEnd && IsBlank((unsigned char)*lineStart))
            ++lineStart;
        while (lineEnd > lineStart && IsBlank((unsigned char)lineEnd[-1]))
            --lineEnd;
        if (lineStart == lineEnd)
            continue;

        if (*lineStart == '[') {
            const char* close = static_cast<const char*>(std::memchr(lineStart, ']', lineEnd - lineStart));
            if (close) {
                ProfileSection section;
                section.name = TrimUpToNul(lineStart + 1, close);
                profile.push_back(std::move(section));
                continue;
            }
            // no closing bracket: an ordinary line
        }
        ProfileKey key;
        const char* equals = static_cast<const char*>(std::memchr(lineStart, '=', lineEnd - lineStart));
        if (equals) {
            key.name = TrimUpToNul(lineStart, equals);
            key.hasValue = true;
            key.value = TrimUpToNul(equals + 1, lineEnd);
        } else {
            key.name = TrimUpToNul(lineStart, lineEnd);
        }
        profile.back().keys.push_back(std::move(key));
    }
    return profile;
}

std::string Serialize(const Profile& profile)
{
    std::string bytes;
    for (const ProfileSection& section : profile) {
        if (!section.name.empty())
            bytes += "[" + section.name + "]\r\n";
        for (const ProfileKey& key : section.keys) {
            bytes += key.name;
            if (key.hasValue)
                bytes += "=" + key.value;
            bytes += "\r\n";
        }
    }
    return bytes;
}

ProfileSection* FindSection(Profile& profile, const std::string& name)
{
    for (ProfileSection& section : profile)
        if (SameName(section.name, name))
            return &section;
    return nullptr;
}

ProfileKey* FindKey(ProfileSection& section, const std::string& name)
{
    for (ProfileKey& key : section.keys)
        if (SameName(key.name, name))
            return &key;
    return nullptr;
}

std::string WindowsDirectory()
{
    if (const char* dir = std::getenv("VXL_WINDOWS_DIR"); dir && *dir)
        return dir;
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.vxlrcv/windows";
    return "windows";
}

bool SameFileName(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (FoldAscii((unsigned char)*a) != FoldAscii((unsigned char)*b))
            return false;
    return *a == *b;
}

// The path of the file a profile function means by fileName: a bare name is
// in the Windows directory; any spelling finds an existing file.
struct FileLocation {
    std::string directory;
    std::string path;
};

FileLocation Locate(const char* fileName)
{
    std::string name(fileName);
    for (char& c : name)
        if (c == '\\')
            c = '/';
    FileLocation location;
    size_t slash = name.rfind('/');
    if (slash == std::string::npos) {
        location.directory = WindowsDirectory();
    } else {
        location.directory = slash == 0 ? "/" : name.substr(0, slash);
        name = name.substr(slash + 1);
    }
    location.path = location.directory + "/" + name;
    if (DIR* dir = opendir(location.directory.c_str())) {
        while (dirent* entry = readdir(dir)) {
            if (SameFileName(entry->d_name, name.c_str())) {
                location.path = location.directory + "/" + entry->d_name;
                break;
            }
        }
        closedir(dir);
    }
    return location;
}

// The whole file, or empty when it is absent or unreadable.
std::string ReadFile(const std::string& path)
{
    std::string bytes;
    struct stat info;
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return bytes;
    if (FILE* file = std::fopen(path.c_str(), "rb")) {
        char chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
            bytes.append(chunk, n);
        std::fclose(file);
    }
    return bytes;
}

bool MakeDirectories(const std::string& directory)
{
    std::string partial;
    size_t start = 0;
    while (start <= directory.size()) {
        size_t slash = directory.find('/', start);
        if (slash == std::string::npos)
            slash = directory.size();
        partial = directory.substr(0, slash);
        if (!partial.empty() && mkdir(partial.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        start = slash + 1;
    }
    return true;
}

bool WriteFile(const FileLocation& location, const std::string& bytes)
{
    if (!MakeDirectories(location.directory))
        return false;
    FILE* file = std::fopen(location.path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return std::fclose(file) == 0 && ok;
}

// A value that begins and ends with the same quote loses both quotes; the
// closing one only when it fits the buffer (the platform's own rule).
DWORD CopyEntry(LPSTR buffer, DWORD size, const std::string& value)
{
    const char* text = value.c_str();
    size_t length = value.size();
    bool quoted = false;
    if (length >= 2 && (text[0] == '\'' || text[0] == '"') && text[length - 1] == text[0]) {
        quoted = true;
        ++text;
        --length;
    }
    size_t copied = length < size - 1 ? length : size - 1;
    std::memcpy(buffer, text, copied);
    buffer[copied] = '\0';
    if (quoted && size >= length && copied > 0)
        buffer[--copied] = '\0';
    return (DWORD)copied;
}

DWORD ReadString(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size, LPCSTR fileName)
{
    if (!buffer || size == 0)
        return 0;
    std::string fallback = defaultValue ? defaultValue : "";
    while (fallback.size() > 1 && fallback.back() == ' ')
        fallback.pop_back();
    if (!section || !key || !fileName) {
        buffer[0] = '\0';
        return 0; // listing sections or keys is not needed here
    }
    Profile profile = Parse(ReadFile(Locate(fileName).path));
    const std::string* value = &fallback;
    if (ProfileSection* found = FindSection(profile, RequestName(section)))
        if (ProfileKey* entry = FindKey(*found, RequestName(key)); entry && entry->hasValue)
            value = &entry->value;
    return CopyEntry(buffer, size, *value);
}

} // namespace

host::ProfileRecorder& host::ProfileCalls()
{
    static ProfileRecorder recorder;
    return recorder;
}

extern "C" DWORD GetPrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR defaultValue, LPSTR buffer, DWORD size,
                                          LPCSTR fileName)
{
    Record(host::ProfileOp::ReadString, section, key, defaultValue, (int32_t)size, fileName);
    return ReadString(section, key, defaultValue, buffer, size, fileName);
}

// The value's text as an integer the platform's way: at most 29 characters,
// leading control characters and blanks skipped, one sign, a "0x", "0o" or
// "0b" prefix switches the base, digits up to the first other character,
// arithmetic modulo 2^32. An empty or absent value gives the default.
extern "C" UINT GetPrivateProfileIntA(LPCSTR section, LPCSTR key, INT defaultValue, LPCSTR fileName)
{
    Record(host::ProfileOp::ReadInt, section, key, nullptr, defaultValue, fileName);
    char text[30];
    if (ReadString(section, key, "", text, sizeof text, fileName) == 0)
        return (UINT)defaultValue;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p != '\0' && *p <= ' ')
        ++p;
    bool negative = false;
    if (*p == '+') {
        ++p;
    } else if (*p == '-') {
        negative = true;
        ++p;
    }
    uint32_t base = 10;
    if (p[0] == '0' && (p[1] == 'x' || p[1] == 'o' || p[1] == 'b')) {
        base = p[1] == 'x' ? 16 : p[1] == 'o' ? 8 : 2;
        p += 2;
    }
    uint32_t total = 0;
    for (;; ++p) {
        uint32_t digit;
        if (*p >= '0' && *p <= '9')
            digit = *p - '0';
        else if (*p >= 'A' && *p <= 'Z')
            digit = *p - 'A' + 10;
        else if (*p >= 'a' && *p <= 'z')
            digit = *p - 'a' + 10;
        else
            break;
        if (digit >= base)
            break;
        total = total * base + digit;
    }
    return negative ? 0u - total : total;
}

extern "C" BOOL WritePrivateProfileStringA(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR fileName)
{
    Record(host::ProfileOp::Write, section, key, value, 0, fileName);
    if (!fileName)
        return FALSE;
    if (!section)
        return FALSE; // (NULL, NULL, NULL) is the platform's "flush the cache"; nothing is cached here
    FileLocation location = Locate(fileName);
    Profile profile = Parse(ReadFile(location.path));
    std::string sectionName = RequestName(section);
    ProfileSection* found = FindSection(profile, sectionName);
    if (!key) {
        if (found)
            profile.erase(profile.begin() + (found - profile.data()));
        return WriteFile(location, Serialize(profile));
    }
    std::string keyName = RequestName(key);
    if (!value) {
        if (found)
            if (ProfileKey* entry = FindKey(*found, keyName))
                found->keys.erase(found->keys.begin() + (entry - found->keys.data()));
        return WriteFile(location, Serialize(profile));
    }
    if (!found) {
        // a new section keeps trailing blanks of its name, as the platform writes it
        const char* start = section;
        while (IsBlank((unsigned char)*start))
            ++start;
        profile.push_back(ProfileSection{start, {}});
        found = &profile.back();
    }
    ProfileKey* entry = FindKey(*found, keyName);
    if (!entry) {
        found->keys.push_back(ProfileKey{keyName, false, {}});
        entry = &found->keys.back();
    }
    // the platform drops only the value's leading blanks here (trailing ones
    // reach the file, and vanish when it is next read)
    while (IsBlank((unsigned char)*value))
        ++value;
    entry->hasValue = true;
    entry->value = value;
    return WriteFile(location, Serialize(profile));
}
