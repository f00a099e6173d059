// Host tests: a private stand-in Windows directory (VXL_WINDOWS_DIR) for
// the configuration files, emptied for every test.
#ifndef VXL_TESTS_CONFIG_PROFILE_DIR_H
#define VXL_TESTS_CONFIG_PROFILE_DIR_H

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <unistd.h>

class WindowsDirectory {
public:
    WindowsDirectory()
    {
        path_ = std::filesystem::temp_directory_path() / ("vxl-windows-" + std::to_string(getpid()));
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
        setenv("VXL_WINDOWS_DIR", path_.c_str(), 1);
    }
    ~WindowsDirectory()
    {
        unsetenv("VXL_WINDOWS_DIR");
        std::filesystem::remove_all(path_);
    }

    // The configuration file as the setup program would have left it.
    void Put(std::string_view bytes, const char* name = "vxlrcv6.ini")
    {
        Remove();
        std::ofstream(path_ / name, std::ios::binary).write(bytes.data(), (std::streamsize)bytes.size());
    }
    void Remove()
    {
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            std::filesystem::remove_all(entry.path());
    }
    // The one file of the directory, whatever its spelling ("" when none).
    std::string Whole() const
    {
        std::string bytes;
        int files = 0;
        for (const auto& entry : std::filesystem::directory_iterator(path_)) {
            std::ifstream in(entry.path(), std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
            ++files;
        }
        return files == 1 ? bytes : "<" + std::to_string(files) + " files>";
    }
    const std::filesystem::path& Path() const { return path_; }

private:
    std::filesystem::path path_;
};

#endif
