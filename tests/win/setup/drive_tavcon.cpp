// Drives the real Tavcon.exe as a person would, from outside its process:
// finds its windows by class and caption, clicks buttons, types into fields,
// reads labels and message boxes, and checks the configuration file it
// writes. Tavcon.exe loads the shipped Tavcon6.dll, which opens the stand-in
// driver; the virtual card and its station live there.
//
//   win_drive_tavcon <expected vxlrcv6.ini>
//   win_drive_tavcon --bad-range      a bad range typed during a search
//   win_drive_tavcon --keyboard       the settings dialog driven by keys alone
//   win_drive_tavcon --arrows         the up-downs clicked with the mouse; focus
//                                     after the start-up range messages
//   win_drive_tavcon --screenshots <directory>
// Environment: VXL_DRIVER_LOG, the stand-in driver's log.
//
// With --screenshots it brings the program into the states that
// docs/setup-program.md shows and, at each, writes <name>.ready into the
// directory and waits for <name>.done (scripts/screenshots.sh takes the
// picture in between).
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#include <tlhelp32.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sim/rig/vxd/vxd_probe.h"

namespace {

int failures = 0;

#define CHECK(condition, ...)                                                  \
    do {                                                                       \
        if (!(condition)) {                                                    \
            ++failures;                                                        \
            std::printf("FAILED line %d: %s: ", __LINE__, #condition);         \
            std::printf(__VA_ARGS__);                                          \
            std::printf("\n");                                                 \
            std::fflush(stdout);                                               \
        }                                                                      \
    } while (0)

void Step(const char* what)
{
    std::printf("-- %s\n", what);
    std::fflush(stdout);
}

std::string WindowsPath(const char* path)
{
    std::string p = path ? path : "";
    return !p.empty() && p[0] == '/' ? "Z:" + p : p;
}

std::string ProgramDirectory()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    std::string p = path;
    return p.substr(0, p.find_last_of('\\'));
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

std::string Text(HWND window)
{
    char text[512] = {};
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, WM_GETTEXT, sizeof text, reinterpret_cast<LPARAM>(text), SMTO_NORMAL, 5000,
                        &result);
    return text;
}

std::string ItemText(HWND dialog, int id) { return Text(GetDlgItem(dialog, id)); }

int ItemNumber(HWND dialog, int id) { return std::atoi(ItemText(dialog, id).c_str()); }

bool Checked(HWND dialog, int id) { return SendMessageA(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// A click as the mouse would make it; posted, so that a modal loop it opens
// does not block this program.
void Click(HWND dialog, int id) { PostMessageA(GetDlgItem(dialog, id), BM_CLICK, 0, 0); }

// Typing into a field: select what it holds, then one character at a time.
void Type(HWND dialog, int id, const char* text)
{
    HWND edit = GetDlgItem(dialog, id);
    PostMessageA(edit, EM_SETSEL, 0, -1);
    for (const char* c = text; *c; ++c)
        PostMessageA(edit, WM_CHAR, static_cast<unsigned char>(*c), 1);
}

// A mouse click on the upper (up) or lower (down) arrow of an up-down control.
void ClickArrow(HWND dialog, int id, bool up)
{
    HWND arrows = GetDlgItem(dialog, id);
    RECT r;
    GetClientRect(arrows, &r);
    LPARAM at = MAKELPARAM((r.right - r.left) / 2, up ? (r.bottom - r.top) / 4 : (r.bottom - r.top) * 3 / 4);
    PostMessageA(arrows, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(arrows, WM_LBUTTONUP, 0, at);
}

HWND WaitWindow(const char* className, const char* caption, int milliseconds)
{
    for (int waited = 0; waited < milliseconds; waited += 50) {
        HWND window = FindWindowA(className, caption);
        if (window && IsWindowVisible(window))
            return window;
        Sleep(50);
    }
    return nullptr;
}

bool WaitGone(const char* className, const char* caption, int milliseconds)
{
    for (int waited = 0; waited < milliseconds; waited += 50) {
        if (!FindWindowA(className, caption))
            return true;
        Sleep(50);
    }
    return false;
}

// The text of a message box with this caption, which is then confirmed.
std::string AnswerMessageBox(const char* caption)
{
    HWND box = WaitWindow("#32770", caption, 10000);
    if (!box)
        return "(no message box)";
    std::string text = ItemText(box, 0xFFFF); // the message box's text label
    PostMessageA(box, WM_COMMAND, IDOK, 0);
    WaitGone("#32770", caption, 5000);
    return text;
}

struct DriverLog {
    std::string path;
    int Posts(HWND window) const
    {
        char expected[64];
        std::snprintf(expected, sizeof expected, "post window=%08lX message=2258",
                      static_cast<unsigned long>(reinterpret_cast<uintptr_t>(window)));
        std::istringstream lines(ReadFile(path));
        int posts = 0;
        for (std::string line; std::getline(lines, line);)
            if (line.rfind(expected, 0) == 0)
                ++posts;
        return posts;
    }
    // The card's state from the last unload line: decoder mode and magazine,
    // interrupt operation and requests.
    bool LastUnload(unsigned* mode, unsigned* magazine, unsigned* operation, unsigned* requests) const
    {
        std::istringstream lines(ReadFile(path));
        bool found = false;
        for (std::string line; std::getline(lines, line);) {
            const size_t at = line.find(" decoder_mode=");
            if (line.rfind("unload ", 0) == 0 && at != std::string::npos)
                found = std::sscanf(line.c_str() + at,
                                    " decoder_mode=%u decoder_magazine=%u interrupt_operation=%u interrupt_requests=%u",
                                    mode, magazine, operation, requests) == 4;
        }
        return found;
    }
};

PROCESS_INFORMATION Start(const std::string& program)
{
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process = {};
    std::string command = "\"" + program + "\"";
    std::vector<char> line(command.begin(), command.end());
    line.push_back(0);
    std::string directory = program.substr(0, program.find_last_of('\\'));
    if (!CreateProcessA(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, directory.c_str(),
                        &startup, &process))
        std::printf("cannot start %s (%lu)\n", program.c_str(), GetLastError());
    return process;
}

DWORD WaitExit(const PROCESS_INFORMATION& process, int milliseconds)
{
    DWORD code = 999;
    if (WaitForSingleObject(process.hProcess, milliseconds) == WAIT_OBJECT_0)
        GetExitCodeProcess(process.hProcess, &code);
    else
        TerminateProcess(process.hProcess, 998);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

// Reads the stand-in driver's snapshot inside the Tavcon.exe process: its
// export VxdProbe runs there on a remote thread (its signature is a thread
// procedure's), on a snapshot buffer placed in that process.
bool ProbeDriver(HANDLE process, DWORD processId, VxdSnapshot* snapshot)
{
    static uintptr_t probeOffset = 0;
    if (!probeOffset) {
        std::string driver = ProgramDirectory() + "\\vxlrcv.vxd";
        HMODULE image = LoadLibraryExA(driver.c_str(), nullptr, DONT_RESOLVE_DLL_REFERENCES);
        FARPROC probe = image ? GetProcAddress(image, "VxdProbe") : nullptr;
        if (!probe)
            return false;
        probeOffset = reinterpret_cast<uintptr_t>(probe) - reinterpret_cast<uintptr_t>(image);
    }
    uintptr_t remoteBase = 0;
    HANDLE modules = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, processId);
    MODULEENTRY32 module = {};
    module.dwSize = sizeof module;
    for (BOOL more = Module32First(modules, &module); more; more = Module32Next(modules, &module))
        if (lstrcmpiA(module.szModule, "vxlrcv.vxd") == 0)
            remoteBase = reinterpret_cast<uintptr_t>(module.modBaseAddr);
    CloseHandle(modules);
    if (!remoteBase)
        return false;

    *snapshot = {};
    snapshot->size = sizeof *snapshot;
    void* remote = VirtualAllocEx(process, nullptr, sizeof *snapshot, MEM_COMMIT, PAGE_READWRITE);
    bool ok = remote && WriteProcessMemory(process, remote, snapshot, sizeof *snapshot, nullptr);
    HANDLE thread = ok ? CreateRemoteThread(process, nullptr, 0,
                                            reinterpret_cast<LPTHREAD_START_ROUTINE>(remoteBase + probeOffset),
                                            remote, 0, nullptr)
                       : nullptr;
    DWORD result = 0;
    ok = thread && WaitForSingleObject(thread, 5000) == WAIT_OBJECT_0 && GetExitCodeThread(thread, &result) &&
         result == 1 && ReadProcessMemory(process, remote, snapshot, sizeof *snapshot, nullptr);
    if (thread)
        CloseHandle(thread);
    if (remote)
        VirtualFreeEx(process, remote, 0, MEM_RELEASE);
    return ok;
}

const char kSettingsCaption[] = "参数设置—VexlorQX卡";

// Starts Tavcon.exe and waits for its settings dialog; without one the
// program is ended and the result is null.
HWND StartSettings(const std::string& bin, PROCESS_INFORMATION* process)
{
    *process = Start(bin + "\\Tavcon.exe");
    HWND dialog = WaitWindow("#32770", kSettingsCaption, 30000);
    CHECK(dialog != nullptr, "no settings dialog");
    if (!dialog)
        WaitExit(*process, 0);
    return dialog;
}

// Keys as the keyboard sends them, to the foreground window's thread, so
// that the dialog manager sees the shift state as well.
void Key(WORD key, bool shift = false)
{
    std::vector<INPUT> input;
    auto add = [&input](WORD vk, bool up) {
        INPUT i = {};
        i.type = INPUT_KEYBOARD;
        i.ki.wVk = vk;
        i.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
        input.push_back(i);
    };
    if (shift)
        add(VK_SHIFT, false);
    add(key, false);
    add(key, true);
    if (shift)
        add(VK_SHIFT, true);
    SendInput(static_cast<UINT>(input.size()), input.data(), sizeof(INPUT));
}

// The control of the dialog's thread that has the keyboard focus (0: none).
int FocusId(HWND dialog)
{
    GUITHREADINFO info = {};
    info.cbSize = sizeof info;
    if (!GetGUIThreadInfo(GetWindowThreadProcessId(dialog, nullptr), &info) || !info.hwndFocus)
        return 0;
    return GetDlgCtrlID(info.hwndFocus);
}

// Waits until the condition holds, at most 20 seconds: a bound for a
// program that never gets there, not an estimate of how fast one does (the
// wait ends as soon as the condition holds).
template <typename Condition>
bool WaitFor(Condition condition)
{
    for (int waited = 0; waited < 20000; waited += 20) {
        if (condition())
            return true;
        Sleep(20);
    }
    return condition();
}

// Presses a key and waits until the focus is on the control expected;
// gives the control that has it.
int KeyTo(HWND dialog, WORD key, bool shift, int expected)
{
    Key(key, shift);
    WaitFor([&] { return FocusId(dialog) == expected; });
    return FocusId(dialog);
}

// The lines of a settings file that hold the given keys, in file order.
std::string KeyLines(const std::string& file, const std::vector<std::string>& keys)
{
    std::istringstream lines(file);
    std::string found;
    for (std::string line; std::getline(lines, line);)
        for (const auto& key : keys)
            if (line.rfind(key + "=", 0) == 0)
                found += line + "\n";
    return found;
}

// Without Tavcon6.dll next to it the program reports the missing library
// and ends.
void MissingLibrary(const std::string& bin)
{
    Step("missing library");
    char temp[MAX_PATH];
    GetTempPathA(MAX_PATH, temp);
    std::string directory = std::string(temp) + "tavcon-alone";
    CreateDirectoryA(directory.c_str(), nullptr);
    std::string program = directory + "\\Tavcon.exe";
    CopyFileA((bin + "\\Tavcon.exe").c_str(), program.c_str(), FALSE);
    PROCESS_INFORMATION process = Start(program);
    std::string text = AnswerMessageBox("错误");
    CHECK(text == "动态链接库Tavcon6.dll没有安装", "message %s", text.c_str());
    CHECK(WaitExit(process, 10000) == 0, "exit code");
    DeleteFileA(program.c_str());
    RemoveDirectoryA(directory.c_str());
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// Waits until the screenshot named name has been taken. The settings
// dialog's error rate covers the packets of one update, often only one or
// two: a picture taken just after a bad one would show 100%, so the picture
// waits (a few seconds at most) for a rate that is not that.
void Shoot(const std::string& directory, const char* name, HWND settings)
{
    Sleep(700); // let the windows repaint
    for (int waited = 0; ItemText(settings, 1038) == "100%" && waited < 5000; waited += 20)
        Sleep(20);
    std::string ready = directory + "\\" + name + ".ready";
    std::string done = directory + "\\" + name + ".done";
    DeleteFileA(done.c_str());
    std::ofstream(ready.c_str()) << name << "\n";
    for (int waited = 0; !Exists(done) && waited < 30000; waited += 100)
        Sleep(100);
    DeleteFileA(ready.c_str());
    DeleteFileA(done.c_str());
}

int Screenshots(const std::string& bin, const std::string& directory, const std::string& iniFile)
{
    DeleteFileA(iniFile.c_str());
    PROCESS_INFORMATION process = Start(bin + "\\Tavcon.exe");
    HWND dialog = WaitWindow("#32770", kSettingsCaption, 30000);
    if (!dialog)
        return 1;
    // Live statistics, from the polling test: a rate over 50 ms of packets.
    Sleep(2000);
    Click(dialog, 1037);
    Sleep(3000);
    Shoot(directory, "settings", dialog);
    Click(dialog, 1037);

    Type(dialog, 1011, "106");
    HWND box = WaitWindow("#32770", "参数设置错误", 10000);
    Shoot(directory, "validation", dialog);
    if (box)
        AnswerMessageBox("参数设置错误");
    Type(dialog, 1011, "40");

    Click(dialog, 1039);
    HWND search = WaitWindow("#32770", "频道搜索", 10000);
    if (search) {
        SendMessageA(GetDlgItem(search, 1047), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("38"));
        SendMessageA(GetDlgItem(search, 1049), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("42"));
        Click(search, 1055);
        for (int waited = 0; ItemText(search, 1030) != "搜索完成" && waited < 60000; waited += 200)
            Sleep(200);
        SendMessageA(GetDlgItem(search, 1046), LB_SETCURSEL, 0, 0);
        Shoot(directory, "search", dialog);
        Click(search, 2);
        WaitGone("#32770", "频道搜索", 5000);
    }

    Click(dialog, 1036);
    HWND info = WaitWindow("#32770", "选择信息", 10000);
    if (info) {
        SendMessageA(GetDlgItem(info, 1059), BM_CLICK, 0, 0);
        SendMessageA(GetDlgItem(info, 1060), BM_CLICK, 0, 0);
        Shoot(directory, "information", dialog);
        Click(info, 2);
        WaitGone("#32770", "选择信息", 5000);
    }

    Click(dialog, 1022);
    WaitExit(process, 15000);
    return 0;
}

// A bad range typed while a search runs: the range message, and the search
// goes on over its own channels, lists the one station and ends.
int BadRangeDuringSearch(const std::string& bin)
{
    Step("search 40..42; one second in, 10..9 and 开始");
    PROCESS_INFORMATION process;
    HWND dialog = StartSettings(bin, &process);
    if (!dialog)
        return 1;
    Click(dialog, 1039);
    HWND search = WaitWindow("#32770", "频道搜索", 10000);
    CHECK(search != nullptr, "no search dialog");
    if (search) {
        Type(search, 1047, "40");
        Type(search, 1049, "42");
        Sleep(200);
        Click(search, 1055);
        WaitFor([&] { return ItemText(search, 1030) == "搜索 40 频道"; });
        CHECK(ItemText(search, 1030) == "搜索 40 频道", "status %s", ItemText(search, 1030).c_str());
        Type(search, 1047, "10");
        Type(search, 1049, "9");
        Sleep(200);
        Click(search, 1055);
        std::string text = AnswerMessageBox("设置错误");
        CHECK(text == "开始或终止频道错误", "message %s", text.c_str());
        const std::string during = ItemText(search, 1030);
        CHECK(during == "搜索 40 频道" || during == "搜索 41 频道", "status after the message %s", during.c_str());
        int waited = 0;
        for (; ItemText(search, 1030) != "搜索完成" && waited < 60000; waited += 100)
            Sleep(100);
        // 40, 41 and 42 each dwell 3.2 s from the first 开始.
        CHECK(ItemText(search, 1030) == "搜索完成", "status %s", ItemText(search, 1030).c_str());
        HWND list = GetDlgItem(search, 1046);
        LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
        // Read as UTF-16: Wine's cross-process LB_GETTEXT in the ANSI form
        // hands back only half of the text.
        wchar_t wide[32] = {};
        if (count > 0 && SendMessageW(list, LB_GETTEXTLEN, 0, 0) < 31)
            SendMessageW(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(wide));
        CHECK(count == 1 && std::wcscmp(wide, L"40") == 0, "found %ld channels, first %ls", (long)count, wide);
        Click(search, 2);
        CHECK(WaitGone("#32770", "频道搜索", 5000), "search dialog closed");
    }
    Click(dialog, 1022);
    DWORD code = WaitExit(process, 15000);
    CHECK(code == 0, "exit code %lu", code);
    std::printf(failures ? "%d checks failed\n" : "all checks passed\n", failures);
    return failures ? 1 : 0;
}

// The settings dialog by keys alone: Tab and Shift+Tab in the resource's
// order (a radio group is one stop, entered at its checked button), the
// arrow keys inside a radio group, Esc ignored, Enter confirms.
int Keyboard(const std::string& bin, const std::string& iniFile)
{
    Step("keyboard");
    DeleteFileA(iniFile.c_str());
    PROCESS_INFORMATION process;
    HWND dialog = StartSettings(bin, &process);
    if (!dialog)
        return 1;
    Sleep(500);
    SetForegroundWindow(dialog);
    Sleep(200);
    CHECK(GetForegroundWindow() == dialog, "settings dialog in front");
    CHECK(FocusId(dialog) == 1021, "first focus on 确定: %d", FocusId(dialog));

    // The tab stops from 确定 on, and round to 确定 again.
    const int order[] = {1022, 1016, 1001, 1005, 1035, 1011, 1012, 1013, 1033, 1034, 1036, 1039, 1037, 1021};
    for (int id : order) {
        int focus = KeyTo(dialog, VK_TAB, false, id);
        CHECK(focus == id, "Tab: focus on %d, expected %d", focus, id);
    }
    const int back[] = {1037, 1039, 1036, 1034};
    for (int id : back) {
        int focus = KeyTo(dialog, VK_TAB, true, id);
        CHECK(focus == id, "Shift+Tab: focus on %d, expected %d", focus, id);
    }
    CHECK(Checked(dialog, 1001) && Checked(dialog, 1005), "tabbing through the groups changed no button");

    // Typing after Tab goes to the field Tab moved to, replacing its text.
    CHECK(KeyTo(dialog, VK_TAB, true, 1033) == 1033, "Shift+Tab to 美元汇率");
    Key('5');
    CHECK(KeyTo(dialog, VK_TAB, false, 1034) == 1034, "Tab to 港币汇率");
    Key('6');
    WaitFor([&] { return ItemText(dialog, 1034) == "6"; });
    CHECK(ItemText(dialog, 1033) == "5", "US rate %s", ItemText(dialog, 1033).c_str());
    CHECK(ItemText(dialog, 1034) == "6", "HK rate %s", ItemText(dialog, 1034).c_str());

    // Arrows inside the interrupt group: each move checks the button it
    // lands on; the group wraps at its ends and never reaches the port group.
    const int toInterrupts[] = {1033, 1013, 1012, 1011, 1035, 1005};
    for (int id : toInterrupts)
        KeyTo(dialog, VK_TAB, true, id);
    CHECK(FocusId(dialog) == 1005, "Shift+Tab back to IRQ10: %d", FocusId(dialog));
    struct Move {
        WORD key;
        int to;
    };
    const Move moves[] = {{VK_DOWN, 1006}, {VK_RIGHT, 1007}, {VK_DOWN, 1008}, {VK_DOWN, 1003},
                          {VK_UP, 1008},   {VK_LEFT, 1007}};
    for (const auto& move : moves) {
        int focus = KeyTo(dialog, move.key, false, move.to);
        WaitFor([&] { return Checked(dialog, move.to); });
        CHECK(focus == move.to && Checked(dialog, move.to), "arrow to %d: focus %d, checked %d", move.to, focus,
              Checked(dialog, move.to));
        for (int id = 1003; id <= 1008; ++id)
            if (id != move.to)
                CHECK(!Checked(dialog, id), "button %d still checked", id);
    }
    // The port group: 2E0, then round to 1E0 without leaving the group.
    CHECK(KeyTo(dialog, VK_TAB, true, 1001) == 1001, "Shift+Tab to 1E0");
    CHECK(KeyTo(dialog, VK_DOWN, false, 1002) == 1002 && WaitFor([&] { return Checked(dialog, 1002); }),
          "down to 2E0");
    CHECK(KeyTo(dialog, VK_DOWN, false, 1001) == 1001 && WaitFor([&] { return Checked(dialog, 1001); }),
          "down round to 1E0");
    CHECK(!Checked(dialog, 1002), "2E0 cleared");

    // Esc is the close box's command, which the dialog ignores.
    Key(VK_ESCAPE);
    Sleep(500);
    CHECK(IsWindow(dialog) && IsWindowVisible(dialog), "Esc left the dialog open");

    // Enter in an edit field presses the default button: confirm and end.
    CHECK(KeyTo(dialog, VK_TAB, false, 1007) == 1007, "Tab into the interrupt group at IRQ12");
    int focus = KeyTo(dialog, VK_TAB, false, 1035);
    CHECK(focus == 1035, "Tab to 帧码: %d", focus);
    Key(VK_RETURN);
    DWORD code = WaitExit(process, 15000);
    CHECK(code == 0, "exit code %lu", code);
    const std::string lines =
        KeyLines(ReadFile(iniFile), {"口地址Port", "中断号IRQx", "美元US$", "港币HK$"});
    CHECK(lines == "口地址Port=480\r\n中断号IRQx=12\r\n美元US$=5\r\n港币HK$=6\r\n", "written:\n%s", lines.c_str());
    std::printf(failures ? "%d checks failed\n" : "all checks passed\n", failures);
    return failures ? 1 : 0;
}

// A stored file with port 768, line 9, region 18 and channel 0: the range
// message comes during start-up, 2E0 and IRQ15 show checked, no region is
// selected, and no card answers at 768 (version 0).
void StoredOddValues(const std::string& bin, const std::string& iniFile)
{
    Step("start-up with stored port 768, line 9, region 18, channel 0");
    std::ofstream(iniFile.c_str(), std::ios::binary) << "[Vexlor图文接收卡 VXL_CARD]\r\n"
                                                        "口地址Port=768\r\n"
                                                        "中断号IRQx=9\r\n"
                                                        "频道号TVChannel=0\r\n"
                                                        "地区号Region=18\r\n";
    PROCESS_INFORMATION process = Start(bin + "\\Tavcon.exe");
    std::string text = AnswerMessageBox("参数设置错误");
    CHECK(text == "频道号超出范围！", "message %s", text.c_str());
    HWND dialog = WaitWindow("#32770", kSettingsCaption, 30000);
    CHECK(dialog != nullptr, "no settings dialog");
    if (dialog) {
        CHECK(!Checked(dialog, 1001) && Checked(dialog, 1002), "2E0 checked");
        for (int id = 1003; id <= 1008; ++id)
            CHECK(Checked(dialog, id) == (id == 1008), "interrupt button %d", id);
        CHECK(ItemText(dialog, 1013).empty(), "region %s", ItemText(dialog, 1013).c_str());
        CHECK(ItemText(dialog, 1011) == "0", "channel %s", ItemText(dialog, 1011).c_str());
        CHECK(ItemText(dialog, 1027) == "0", "version %s", ItemText(dialog, 1027).c_str());
        CHECK(FocusId(dialog) == 1011, "focus after the range message on %d, not the channel field", FocusId(dialog));
        Click(dialog, 1022);
    }
    CHECK(WaitExit(process, 15000) == 0, "exit code");
    DeleteFileA(iniFile.c_str());
}

// A real mouse click (button down and up) at a point of the screen, through
// the system's input queue: the window under the point gets it, as it
// would a person's click.
void MouseClick(POINT at)
{
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    INPUT input[3] = {};
    for (INPUT& i : input) {
        i.type = INPUT_MOUSE;
        i.mi.dx = static_cast<LONG>(at.x * 65535L / (width - 1));
        i.mi.dy = static_cast<LONG>(at.y * 65535L / (height - 1));
    }
    input[0].mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    input[1].mi.dwFlags = MOUSEEVENTF_LEFTDOWN | MOUSEEVENTF_ABSOLUTE;
    input[2].mi.dwFlags = MOUSEEVENTF_LEFTUP | MOUSEEVENTF_ABSOLUTE;
    // The pointer first, and the buttons only once it is there: on a busy
    // machine a click sent with the move may land where the pointer was.
    SendInput(1, input, sizeof(INPUT));
    WaitFor([&] {
        POINT now;
        return GetCursorPos(&now) && now.x == at.x && now.y == at.y;
    });
    SendInput(2, input + 1, sizeof(INPUT));
}

// The centre of an up-down's upper or lower arrow, in screen coordinates.
POINT ArrowCentre(HWND dialog, int id, bool up)
{
    RECT r;
    GetWindowRect(GetDlgItem(dialog, id), &r);
    POINT at = {(r.left + r.right) / 2, up ? r.top + (r.bottom - r.top) / 4 : r.top + (r.bottom - r.top) * 3 / 4};
    return at;
}

// An up-down beside its field: the arrows adjoin the field's right edge,
// covering at most its border, and the window under the centre of each arrow is
// the up-down itself (so neither the field's clicks nor its painting cover
// it). Then real clicks at the centres step the field's value.
void CheckArrows(HWND dialog, int upDown, int edit, const char* name, const char* upFrom, const char* upTo,
                 const char* downTo)
{
    RECT arrows, field, overlap;
    GetWindowRect(GetDlgItem(dialog, upDown), &arrows);
    GetWindowRect(GetDlgItem(dialog, edit), &field);
    // The arrows may cover the field's right border (2 pixels), no more.
    CHECK(!IntersectRect(&overlap, &arrows, &field) || overlap.right - overlap.left <= 2,
          "%s: up-down %ld..%ld overlaps field %ld..%ld", name, arrows.left, arrows.right, field.left, field.right);
    CHECK(arrows.left >= field.right - 2 && arrows.left <= field.right + 2, "%s: up-down at %ld, field ends at %ld",
          name, arrows.left, field.right);
    CHECK(arrows.bottom - arrows.top >= field.bottom - field.top, "%s: up-down %ld px high, field %ld", name,
          arrows.bottom - arrows.top, field.bottom - field.top);
    for (bool up : {true, false}) {
        HWND hit = WindowFromPoint(ArrowCentre(dialog, upDown, up));
        CHECK(hit == GetDlgItem(dialog, upDown), "%s: the %s arrow's centre is window %d's", name,
              up ? "upper" : "lower", hit ? GetDlgCtrlID(hit) : 0);
    }
    std::printf("   %s: field %ld..%ld, arrows %ld..%ld x %ld..%ld\n", name, field.left, field.right, arrows.left,
                arrows.right, arrows.top, arrows.bottom);

    SendMessageA(GetDlgItem(dialog, edit), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(upFrom));
    Sleep(200);
    MouseClick(ArrowCentre(dialog, upDown, true));
    WaitFor([&] { return ItemText(dialog, edit) == upTo; });
    CHECK(ItemText(dialog, edit) == upTo, "%s: %s, click on the upper arrow: %s, not %s", name, upFrom,
          ItemText(dialog, edit).c_str(), upTo);
    MouseClick(ArrowCentre(dialog, upDown, false));
    WaitFor([&] { return ItemText(dialog, edit) == downTo; });
    CHECK(ItemText(dialog, edit) == downTo, "%s: %s, click on the lower arrow: %s, not %s", name, upTo,
          ItemText(dialog, edit).c_str(), downTo);
}

// Start-up with a stored magazine out of range: its message, then the focus
// on the magazine field.
void StoredMagazine(const std::string& bin, const std::string& iniFile)
{
    Step("start-up with stored magazine 9");
    std::ofstream(iniFile.c_str(), std::ios::binary) << "[Vexlor图文接收卡 VXL_CARD]\r\n"
                                                        "杂志号Magazine=9\r\n";
    PROCESS_INFORMATION process = Start(bin + "\\Tavcon.exe");
    std::string text = AnswerMessageBox("参数设置错误");
    CHECK(text == "杂志号超出范围！", "message %s", text.c_str());
    HWND dialog = WaitWindow("#32770", kSettingsCaption, 30000);
    CHECK(dialog != nullptr, "no settings dialog");
    if (dialog) {
        WaitFor([&] { return ItemText(dialog, 1012) == "9" && FocusId(dialog) == 1012; });
        CHECK(ItemText(dialog, 1012) == "9", "magazine %s", ItemText(dialog, 1012).c_str());
        CHECK(FocusId(dialog) == 1012, "focus after the range message on %d, not the magazine field",
              FocusId(dialog));
        // Typing goes to the field: a valid magazine replaces the bad one.
        SetForegroundWindow(dialog);
        Sleep(200);
        Key(VK_END);
        Key(VK_BACK);
        Key('3');
        WaitFor([&] { return ItemText(dialog, 1012) == "3"; });
        CHECK(ItemText(dialog, 1012) == "3", "typed magazine %s", ItemText(dialog, 1012).c_str());
        Click(dialog, 1022);
    }
    CHECK(WaitExit(process, 15000) == 0, "exit code");
    DeleteFileA(iniFile.c_str());
}

int Arrows(const std::string& bin, const std::string& iniFile)
{
    DeleteFileA(iniFile.c_str());
    PROCESS_INFORMATION process;
    HWND dialog = StartSettings(bin, &process);
    if (!dialog)
        return 1;
    Sleep(500);
    SetForegroundWindow(dialog);
    Sleep(200);
    Step("settings dialog: the channel's and the magazine's up-downs by mouse");
    CheckArrows(dialog, 1019, 1011, "channel", "40", "41", "40");
    CheckArrows(dialog, 1019, 1011, "channel at the top", "105", "1", "105");
    CheckArrows(dialog, 1020, 1012, "magazine", "7", "0", "7");

    Step("channel search: both up-downs by mouse");
    Click(dialog, 1039);
    HWND search = WaitWindow("#32770", "频道搜索", 10000);
    CHECK(search != nullptr, "no search dialog");
    if (search) {
        SetForegroundWindow(search);
        Sleep(300);
        CheckArrows(search, 1048, 1047, "start channel", "1", "2", "1");
        CheckArrows(search, 1050, 1049, "end channel", "105", "1", "105");
        Click(search, 2);
        CHECK(WaitGone("#32770", "频道搜索", 5000), "search dialog closed");
    }
    Click(dialog, 1022);
    CHECK(WaitExit(process, 15000) == 0, "exit code");

    StoredOddValues(bin, iniFile);
    StoredMagazine(bin, iniFile);
    std::printf(failures ? "%d checks failed\n" : "all checks passed\n", failures);
    return failures ? 1 : 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--screenshots") == 0) {
        char windows[MAX_PATH];
        GetWindowsDirectoryA(windows, MAX_PATH);
        return Screenshots(ProgramDirectory(), WindowsPath(argv[2]), std::string(windows) + "\\vxlrcv6.ini");
    }
    if (argc == 2 && std::strcmp(argv[1], "--bad-range") == 0)
        return BadRangeDuringSearch(ProgramDirectory());
    if (argc == 2 && std::strcmp(argv[1], "--arrows") == 0) {
        char windows[MAX_PATH];
        GetWindowsDirectoryA(windows, MAX_PATH);
        return Arrows(ProgramDirectory(), std::string(windows) + "\\vxlrcv6.ini");
    }
    if (argc == 2 && std::strcmp(argv[1], "--keyboard") == 0) {
        char windows[MAX_PATH];
        GetWindowsDirectoryA(windows, MAX_PATH);
        return Keyboard(ProgramDirectory(), std::string(windows) + "\\vxlrcv6.ini");
    }
    if (argc < 2) {
        std::printf("usage: win_drive_tavcon <expected vxlrcv6.ini>\n");
        return 2;
    }
    const std::string bin = ProgramDirectory();
    const std::string expectedFile = WindowsPath(argv[1]);
    DriverLog log{WindowsPath(std::getenv("VXL_DRIVER_LOG"))};
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    const std::string iniFile = std::string(windows) + "\\vxlrcv6.ini";
    DeleteFileA(iniFile.c_str());
    DeleteFileA(log.path.c_str());

    MissingLibrary(bin);
    StoredOddValues(bin, iniFile);

    Step("start-up without a configuration file");
    PROCESS_INFORMATION process;
    HWND dialog = StartSettings(bin, &process);
    if (!dialog)
        return 1;
    HWND mainWindow = FindWindowA("Tavcon", nullptr);
    CHECK(mainWindow && Text(mainWindow) == "Vexlor卡参数设置", "main window");
    CHECK(mainWindow && IsIconic(mainWindow), "main window minimized");
    CHECK(GetWindow(dialog, GW_OWNER) == mainWindow, "dialog owned by the main window");
    CHECK(Checked(dialog, 1001) && !Checked(dialog, 1002), "port 1E0");
    for (int id = 1003; id <= 1008; ++id)
        CHECK(Checked(dialog, id) == (id == 1005), "interrupt button %d", id);
    CHECK(ItemText(dialog, 1011) == "40", "channel %s", ItemText(dialog, 1011).c_str());
    CHECK(ItemText(dialog, 1012) == "1", "magazine %s", ItemText(dialog, 1012).c_str());
    CHECK(ItemText(dialog, 1013) == "3  北京", "region %s", ItemText(dialog, 1013).c_str());
    CHECK(ItemText(dialog, 1033) == "333", "US rate");
    CHECK(ItemText(dialog, 1034) == "444", "HK rate");
    CHECK(ItemText(dialog, 1035) == "39", "frame code");
    CHECK(ItemText(dialog, 1027) == "3c", "version %s", ItemText(dialog, 1027).c_str());
    CHECK(!Checked(dialog, 1037), "polling test off");

    Step("interrupt-driven updates through message 2258");
    // The rate shows from the tenth update on.
    int waited = 0;
    while ((log.Posts(dialog) < 12 || ItemNumber(dialog, 1042) == 0 || ItemNumber(dialog, 1043) == 0) &&
           waited < 20000) {
        Sleep(100);
        waited += 100;
    }
    CHECK(log.Posts(dialog) >= 12, "posts %d", log.Posts(dialog));
    CHECK(ItemNumber(dialog, 1031) > 0, "total %s", ItemText(dialog, 1031).c_str());
    CHECK(ItemNumber(dialog, 1042) > 0, "Shanghai %s", ItemText(dialog, 1042).c_str());
    CHECK(ItemNumber(dialog, 1043) > 0, "Shenzhen %s", ItemText(dialog, 1043).c_str());
    CHECK(ItemText(dialog, 1038) == "0%", "rate %s", ItemText(dialog, 1038).c_str());

    Step("polling test, with the driver hooked to a line the card does not use");
    Click(dialog, 1003); // IRQ5: the card interrupts on line 10, so nothing is posted
    WaitFor([&] { return Checked(dialog, 1003) && !Checked(dialog, 1005); });
    Sleep(1000); // a post already under way arrives
    CHECK(Checked(dialog, 1003) && !Checked(dialog, 1005), "IRQ5 checked");
    int posts = log.Posts(dialog);
    int total = ItemNumber(dialog, 1031);
    Sleep(1000);
    CHECK(log.Posts(dialog) == posts && ItemNumber(dialog, 1031) == total, "no updates without interrupts");
    Click(dialog, 1037);
    WaitFor([&] { return Checked(dialog, 1037); });
    CHECK(Checked(dialog, 1037), "polling test ticked");
    const int shanghai = ItemNumber(dialog, 1042);
    const int shenzhen = ItemNumber(dialog, 1043);
    total = ItemNumber(dialog, 1031);
    WaitFor([&] {
        return ItemNumber(dialog, 1031) > total && ItemNumber(dialog, 1042) > shanghai &&
               ItemNumber(dialog, 1043) > shenzhen;
    });
    CHECK(ItemNumber(dialog, 1031) > total, "total %d -> %s", total, ItemText(dialog, 1031).c_str());
    CHECK(ItemNumber(dialog, 1042) > shanghai, "Shanghai %d -> %s", shanghai, ItemText(dialog, 1042).c_str());
    CHECK(ItemNumber(dialog, 1043) > shenzhen, "Shenzhen %d -> %s", shenzhen, ItemText(dialog, 1043).c_str());
    CHECK(log.Posts(dialog) == posts, "polled, not interrupted: %d -> %d", posts, log.Posts(dialog));
    Click(dialog, 1037);
    WaitFor([&] { return !Checked(dialog, 1037); });
    CHECK(!Checked(dialog, 1037), "polling test cleared");
    total = ItemNumber(dialog, 1031);
    Sleep(500);
    CHECK(ItemNumber(dialog, 1031) == total, "polling stopped");
    Click(dialog, 1005); // back to the card's line 10: interrupts again
    WaitFor([&] { return log.Posts(dialog) > posts; });
    CHECK(log.Posts(dialog) > posts, "interrupts again on IRQ10");

    Step("channel out of range");
    Type(dialog, 1011, "106");
    std::string text = AnswerMessageBox("参数设置错误");
    CHECK(text == "频道号超出范围！", "message %s", text.c_str());
    CHECK(ItemText(dialog, 1011) == "106", "the field keeps the text");
    Type(dialog, 1011, "105");
    Sleep(300);

    Step("the channel's up-down control wraps around");
    ClickArrow(dialog, 1019, true);
    WaitFor([&] { return ItemText(dialog, 1011) == "1"; });
    CHECK(ItemText(dialog, 1011) == "1", "105 up: %s", ItemText(dialog, 1011).c_str());
    ClickArrow(dialog, 1019, false);
    WaitFor([&] { return ItemText(dialog, 1011) == "105"; });
    CHECK(ItemText(dialog, 1011) == "105", "1 down: %s", ItemText(dialog, 1011).c_str());
    ClickArrow(dialog, 1020, false);
    WaitFor([&] { return ItemText(dialog, 1012) == "0"; });
    CHECK(ItemText(dialog, 1012) == "0", "magazine 1 down: %s", ItemText(dialog, 1012).c_str());
    ClickArrow(dialog, 1020, true);
    WaitFor([&] { return ItemText(dialog, 1012) == "1"; });
    CHECK(ItemText(dialog, 1012) == "1", "magazine 0 up: %s", ItemText(dialog, 1012).c_str());
    Type(dialog, 1011, "41");
    WaitFor([&] { return ItemText(dialog, 1011) == "41"; });
    CHECK(ItemText(dialog, 1011) == "41", "channel %s", ItemText(dialog, 1011).c_str());

    Step("channel search 38..42");
    Click(dialog, 1039);
    HWND search = WaitWindow("#32770", "频道搜索", 10000);
    CHECK(search != nullptr, "no search dialog");
    if (search) {
        CHECK(ItemText(search, 1047) == "1" && ItemText(search, 1049) == "105", "initial range");
        SendMessageA(GetDlgItem(search, 1047), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("38"));
        SendMessageA(GetDlgItem(search, 1049), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("42"));
        Click(search, 1055);
        for (waited = 0; ItemText(search, 1030) != "搜索完成" && waited < 60000; waited += 200)
            Sleep(200);
        CHECK(ItemText(search, 1030) == "搜索完成", "status %s", ItemText(search, 1030).c_str());
        HWND list = GetDlgItem(search, 1046);
        LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
        // Read as UTF-16: Wine's cross-process LB_GETTEXT in the ANSI form
        // hands back only half of the text.
        wchar_t wide[32] = {};
        char entry[32] = {};
        if (count > 0 && SendMessageW(list, LB_GETTEXTLEN, 0, 0) < 31) {
            SendMessageW(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(wide));
            WideCharToMultiByte(CP_ACP, 0, wide, -1, entry, sizeof entry, nullptr, nullptr);
        }
        CHECK(count == 1 && std::strcmp(entry, "40") == 0, "found %ld channels, first %s", (long)count, entry);
        SendMessageA(list, LB_SETCURSEL, 0, 0);
        Click(search, 1057);
        CHECK(WaitGone("#32770", "频道搜索", 5000), "search dialog closed");
        WaitFor([&] { return ItemText(dialog, 1011) == "40"; });
        CHECK(ItemText(dialog, 1011) == "40", "taken channel %s", ItemText(dialog, 1011).c_str());
    }

    Step("information selection");
    Click(dialog, 1036);
    HWND info = WaitWindow("#32770", "选择信息", 10000);
    CHECK(info != nullptr, "no information dialog");
    if (info) {
        for (int id = 1059; id <= 1062; ++id)
            CHECK(!Checked(info, id), "group %d opens cleared", id);
        SendMessageA(GetDlgItem(info, 1059), BM_CLICK, 0, 0);
        SendMessageA(GetDlgItem(info, 1062), BM_CLICK, 0, 0);
        CHECK(Checked(info, 1059) && Checked(info, 1062), "groups ticked");
        Click(info, IDOK);
        CHECK(WaitGone("#32770", "选择信息", 5000), "information dialog closed");
    }

    Step("confirm with a directory in place of vxlrcv6.ini");
    CHECK(CreateDirectoryA(iniFile.c_str(), nullptr), "directory %s", iniFile.c_str());
    Click(dialog, 1021);
    text = AnswerMessageBox("参数设置错误");
    CHECK(text == "配置文件vxlrcv6.ini无法写入！", "message %s", text.c_str());
    Sleep(300);
    CHECK(IsWindow(dialog) && IsWindowVisible(dialog), "the dialog stays open");
    CHECK(RemoveDirectoryA(iniFile.c_str()), "nothing was written into the directory");

    Step("confirm writes the file, idles the decoder and ends the program");
    VxdSnapshot card = {};
    CHECK(ProbeDriver(process.hProcess, process.dwProcessId, &card), "driver probe");
    // Receiving: interrupt operation, decoder mode 4 with magazine 1.
    CHECK(card.interruptOperation == 1 && card.decoderMode == 4 && card.decoderMagazine == 1,
          "receiving: interrupt operation %u, decoder mode %u magazine %u", card.interruptOperation,
          card.decoderMode, card.decoderMagazine);
    std::printf("   receiving: decoder mode %u magazine %u, interrupt operation %u\n", card.decoderMode,
                card.decoderMagazine, card.interruptOperation);
    Click(dialog, 1021);
    for (waited = 0; IsWindow(dialog) && waited < 10000; waited += 10)
        Sleep(10);
    CHECK(!IsWindow(dialog), "settings dialog destroyed");
    DWORD code = WaitExit(process, 15000);
    CHECK(code == 0, "exit code %lu", code);
    // The idle decoder programming: mode 20, second byte 39, magazine 2;
    // interrupt operation and requests off. The driver's last line, written
    // as the program ended, gives the card's state as it was left.
    unsigned mode = 0, magazine = 0, operation = 9, requests = 9;
    CHECK(log.LastUnload(&mode, &magazine, &operation, &requests), "no unload line in the driver log");
    CHECK(mode == 20 && magazine == 2 && operation == 0 && requests == 0,
          "after closing: decoder mode %u magazine %u, interrupt operation %u requests %u", mode, magazine,
          operation, requests);
    std::printf("   after closing: decoder mode %u magazine %u, interrupt operation %u requests %u\n", mode,
                magazine, operation, requests);
    std::string written = ReadFile(iniFile);
    std::string expected = ReadFile(expectedFile);
    CHECK(!expected.empty(), "expected file %s", expectedFile.c_str());
    CHECK(written == expected, "vxlrcv6.ini differs:\n%s", written.c_str());

    std::printf(failures ? "%d checks failed\n" : "all checks passed\n", failures);
    return failures ? 1 : 0;
}
