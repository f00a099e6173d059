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

#include "setup/resource.h"
#include "sim/wine/vxd/vxd_probe.h"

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

// Waits until the condition holds, at most `bound` milliseconds: a bound for
// a program that never gets there, not an estimate of how fast one does (the
// wait ends as soon as the condition holds). The one wait of this program:
// nothing here sleeps for a time in place of a state.
template <typename Condition>
bool WaitFor(Condition condition, int bound = 20000)
{
    for (int waited = 0; waited < bound; waited += 20) {
        if (condition())
            return true;
        Sleep(20);
    }
    return condition();
}

HWND WaitWindow(const char* className, const char* caption, int milliseconds)
{
    HWND window = nullptr;
    WaitFor(
        [&] {
            window = FindWindowA(className, caption);
            return window && IsWindowVisible(window);
        },
        milliseconds);
    return window && IsWindowVisible(window) ? window : nullptr;
}

bool WaitGone(const char* className, const char* caption, int milliseconds)
{
    return WaitFor([&] { return !FindWindowA(className, caption); }, milliseconds);
}

// A round trip through the window's thread: returns once the thread is back
// in its message loop, so that whatever the message before it started (a
// message box's button, say) has run to its end.
void Sync(HWND window)
{
    DWORD_PTR result = 0;
    SendMessageTimeoutA(window, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &result);
}

// Brings a window to the front and waits until it is there.
bool ToFront(HWND window)
{
    SetForegroundWindow(window);
    return WaitFor([&] { return GetForegroundWindow() == window; });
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

// The driver's notification is hooked to this line.
bool DriverHooked(const PROCESS_INFORMATION& process, uint32_t irq)
{
    VxdSnapshot snapshot;
    return ProbeDriver(process.hProcess, process.dwProcessId, &snapshot) && snapshot.registered &&
           snapshot.irq == irq;
}

// Packets the station passes while a check waits for nothing to happen:
// on the card's line, each would have been an interrupt, and a poll would
// have read some.
constexpr uint32_t kQuietPackets = 50;

// Waits until the station has passed `count` packets more to the card than
// when called: the card's own time, not the machine's.
bool StationPasses(const PROCESS_INFORMATION& process, uint32_t count)
{
    VxdSnapshot snapshot;
    if (!ProbeDriver(process.hProcess, process.dwProcessId, &snapshot))
        return false;
    const uint32_t from = snapshot.stationPackets;
    return WaitFor([&] {
        VxdSnapshot now;
        return ProbeDriver(process.hProcess, process.dwProcessId, &now) && now.stationPackets - from >= count;
    });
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

// Moves the pointer off the dialog before keys are sent. Under Wine 8 an
// arrow key pressed while the pointer rests over an up-down steps its field
// by -2 instead of one (the control's key timer falls into its mouse
// auto-repeat with no arrow selected); Windows steps by one.
void PointerAway(HWND dialog)
{
    const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
    RECT r;
    GetWindowRect(dialog, &r);
    POINT away = {width - 1, height - 1};
    if (PtInRect(&r, away))
        away = {0, 0};
    INPUT input = {};
    input.type = INPUT_MOUSE;
    input.mi.dx = static_cast<LONG>(away.x * 65535L / (width - 1));
    input.mi.dy = static_cast<LONG>(away.y * 65535L / (height - 1));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
    SendInput(1, &input, sizeof(INPUT));
    WaitFor([&] {
        POINT now;
        return GetCursorPos(&now) && now.x == away.x && now.y == away.y;
    });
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
    // Every window of the program painted now, its thread back in its loop.
    RedrawWindow(settings, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    Sync(settings);
    WaitFor([&] { return ItemText(settings, IDC_ERROR_RATE) != "100%"; }, 5000);
    std::string ready = directory + "\\" + name + ".ready";
    std::string done = directory + "\\" + name + ".done";
    DeleteFileA(done.c_str());
    std::ofstream(ready.c_str()) << name << "\n";
    WaitFor([&] { return Exists(done); }, 30000);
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
    // Live statistics, from the polling test: a rate over 50 ms of packets,
    // and counts that have grown under it.
    WaitFor([&] { return ItemNumber(dialog, IDC_SHANGHAI_COUNT) > 0 && ItemNumber(dialog, IDC_SHENZHEN_COUNT) > 0; });
    Click(dialog, IDC_POLLING_TEST);
    WaitFor([&] { return Checked(dialog, IDC_POLLING_TEST); });
    const int before = ItemNumber(dialog, IDC_TOTAL_PACKETS);
    WaitFor([&] { return ItemNumber(dialog, IDC_TOTAL_PACKETS) >= before + 100; });
    Shoot(directory, "settings", dialog);
    Click(dialog, IDC_POLLING_TEST);

    Type(dialog, IDC_CHANNEL, "106");
    HWND box = WaitWindow("#32770", "参数设置错误", 10000);
    Shoot(directory, "validation", dialog);
    if (box)
        AnswerMessageBox("参数设置错误");
    Type(dialog, IDC_CHANNEL, "40");

    Click(dialog, IDC_SEARCH);
    HWND search = WaitWindow("#32770", "频道搜索", 10000);
    if (search) {
        SendMessageA(GetDlgItem(search, IDC_START_CHANNEL), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("38"));
        SendMessageA(GetDlgItem(search, IDC_END_CHANNEL), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("42"));
        Click(search, IDC_SEARCH_START);
        WaitFor([&] { return ItemText(search, IDC_SEARCH_STATUS) == "搜索完成"; }, 60000);
        SendMessageA(GetDlgItem(search, IDC_FOUND_LIST), LB_SETCURSEL, 0, 0);
        Shoot(directory, "search", dialog);
        Click(search, IDC_CLOSE_BUTTON);
        WaitGone("#32770", "频道搜索", 5000);
    }

    Click(dialog, IDC_INFO);
    HWND info = WaitWindow("#32770", "选择信息", 10000);
    if (info) {
        SendMessageA(GetDlgItem(info, IDC_GROUP_SHANGHAI), BM_CLICK, 0, 0);
        SendMessageA(GetDlgItem(info, IDC_GROUP_SHENZHEN), BM_CLICK, 0, 0);
        Shoot(directory, "information", dialog);
        Click(info, IDC_CLOSE_BUTTON);
        WaitGone("#32770", "选择信息", 5000);
    }

    Click(dialog, IDC_CANCEL);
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
    Click(dialog, IDC_SEARCH);
    HWND search = WaitWindow("#32770", "频道搜索", 10000);
    CHECK(search != nullptr, "no search dialog");
    if (search) {
        Type(search, IDC_START_CHANNEL, "40");
        Type(search, IDC_END_CHANNEL, "42");
        WaitFor([&] { return ItemText(search, IDC_START_CHANNEL) == "40" && ItemText(search, IDC_END_CHANNEL) == "42"; });
        Click(search, IDC_SEARCH_START);
        WaitFor([&] { return ItemText(search, IDC_SEARCH_STATUS) == "搜索 40 频道"; });
        CHECK(ItemText(search, IDC_SEARCH_STATUS) == "搜索 40 频道", "status %s", ItemText(search, IDC_SEARCH_STATUS).c_str());
        Type(search, IDC_START_CHANNEL, "10");
        Type(search, IDC_END_CHANNEL, "9");
        WaitFor([&] { return ItemText(search, IDC_START_CHANNEL) == "10" && ItemText(search, IDC_END_CHANNEL) == "9"; });
        Click(search, IDC_SEARCH_START);
        std::string text = AnswerMessageBox("设置错误");
        CHECK(text == "开始或终止频道错误", "message %s", text.c_str());
        const std::string during = ItemText(search, IDC_SEARCH_STATUS);
        CHECK(during == "搜索 40 频道" || during == "搜索 41 频道", "status after the message %s", during.c_str());
        // 40, 41 and 42 each dwell 3.2 s from the first 开始.
        WaitFor([&] { return ItemText(search, IDC_SEARCH_STATUS) == "搜索完成"; }, 60000);
        CHECK(ItemText(search, IDC_SEARCH_STATUS) == "搜索完成", "status %s", ItemText(search, IDC_SEARCH_STATUS).c_str());
        HWND list = GetDlgItem(search, IDC_FOUND_LIST);
        LRESULT count = SendMessageA(list, LB_GETCOUNT, 0, 0);
        // Read as UTF-16: Wine's cross-process LB_GETTEXT in the ANSI form
        // hands back only half of the text.
        wchar_t wide[32] = {};
        if (count > 0 && SendMessageW(list, LB_GETTEXTLEN, 0, 0) < 31)
            SendMessageW(list, LB_GETTEXT, 0, reinterpret_cast<LPARAM>(wide));
        CHECK(count == 1 && std::wcscmp(wide, L"40") == 0, "found %ld channels, first %ls", (long)count, wide);
        Click(search, IDC_CLOSE_BUTTON);
        CHECK(WaitGone("#32770", "频道搜索", 5000), "search dialog closed");
    }
    Click(dialog, IDC_CANCEL);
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
    CHECK(ToFront(dialog), "settings dialog in front");
    PointerAway(dialog);
    WaitFor([&] { return FocusId(dialog) == IDC_CONFIRM; });
    CHECK(FocusId(dialog) == IDC_CONFIRM, "first focus on 确定: %d", FocusId(dialog));

    // The tab stops from 确定 on, and round to 确定 again.
    const int order[] = {IDC_CANCEL, IDC_RESTORE, IDC_PORT_1E0, IDC_IRQ10, IDC_FRAME_CODE, IDC_CHANNEL, IDC_MAGAZINE, IDC_REGION, IDC_US_RATE, IDC_HK_RATE, IDC_INFO, IDC_SEARCH, IDC_POLLING_TEST, IDC_CONFIRM};
    for (int id : order) {
        int focus = KeyTo(dialog, VK_TAB, false, id);
        CHECK(focus == id, "Tab: focus on %d, expected %d", focus, id);
    }
    const int back[] = {IDC_POLLING_TEST, IDC_SEARCH, IDC_INFO, IDC_HK_RATE};
    for (int id : back) {
        int focus = KeyTo(dialog, VK_TAB, true, id);
        CHECK(focus == id, "Shift+Tab: focus on %d, expected %d", focus, id);
    }
    CHECK(Checked(dialog, IDC_PORT_1E0) && Checked(dialog, IDC_IRQ10), "tabbing through the groups changed no button");

    // Typing after Tab goes to the field Tab moved to, replacing its text.
    CHECK(KeyTo(dialog, VK_TAB, true, IDC_US_RATE) == IDC_US_RATE, "Shift+Tab to 美元汇率");
    Key('5');
    CHECK(KeyTo(dialog, VK_TAB, false, IDC_HK_RATE) == IDC_HK_RATE, "Tab to 港币汇率");
    Key('6');
    WaitFor([&] { return ItemText(dialog, IDC_HK_RATE) == "6"; });
    CHECK(ItemText(dialog, IDC_US_RATE) == "5", "US rate %s", ItemText(dialog, IDC_US_RATE).c_str());
    CHECK(ItemText(dialog, IDC_HK_RATE) == "6", "HK rate %s", ItemText(dialog, IDC_HK_RATE).c_str());

    // Arrows inside the interrupt group: each move checks the button it
    // lands on; the group wraps at its ends and never reaches the port group.
    const int toInterrupts[] = {IDC_US_RATE, IDC_REGION, IDC_MAGAZINE, IDC_CHANNEL, IDC_FRAME_CODE, IDC_IRQ10};
    for (int id : toInterrupts)
        KeyTo(dialog, VK_TAB, true, id);
    CHECK(FocusId(dialog) == IDC_IRQ10, "Shift+Tab back to IRQ10: %d", FocusId(dialog));
    struct Move {
        WORD key;
        int to;
    };
    const Move moves[] = {{VK_DOWN, IDC_IRQ11}, {VK_RIGHT, IDC_IRQ12}, {VK_DOWN, IDC_IRQ15}, {VK_DOWN, IDC_IRQ5},
                          {VK_UP, IDC_IRQ15},   {VK_LEFT, IDC_IRQ12}};
    for (const auto& move : moves) {
        int focus = KeyTo(dialog, move.key, false, move.to);
        WaitFor([&] { return Checked(dialog, move.to); });
        CHECK(focus == move.to && Checked(dialog, move.to), "arrow to %d: focus %d, checked %d", move.to, focus,
              Checked(dialog, move.to));
        for (int id = IDC_IRQ5; id <= IDC_IRQ15; ++id)
            if (id != move.to)
                CHECK(!Checked(dialog, id), "button %d still checked", id);
    }
    // The port group: 2E0, then round to 1E0 without leaving the group.
    CHECK(KeyTo(dialog, VK_TAB, true, IDC_PORT_1E0) == IDC_PORT_1E0, "Shift+Tab to 1E0");
    CHECK(KeyTo(dialog, VK_DOWN, false, IDC_PORT_2E0) == IDC_PORT_2E0 && WaitFor([&] { return Checked(dialog, IDC_PORT_2E0); }),
          "down to 2E0");
    CHECK(KeyTo(dialog, VK_DOWN, false, IDC_PORT_1E0) == IDC_PORT_1E0 && WaitFor([&] { return Checked(dialog, IDC_PORT_1E0); }),
          "down round to 1E0");
    CHECK(!Checked(dialog, IDC_PORT_2E0), "2E0 cleared");

    // Esc is the close box's command, which the dialog ignores: the Tab
    // after it, taken in order from the same input queue, finds it open.
    Key(VK_ESCAPE);
    CHECK(KeyTo(dialog, VK_TAB, false, IDC_IRQ12) == IDC_IRQ12, "Tab into the interrupt group at IRQ12");
    CHECK(IsWindow(dialog) && IsWindowVisible(dialog), "Esc left the dialog open");

    // Enter in an edit field presses the default button: confirm and end.
    int focus = KeyTo(dialog, VK_TAB, false, IDC_FRAME_CODE);
    CHECK(focus == IDC_FRAME_CODE, "Tab to 帧码: %d", focus);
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
        CHECK(!Checked(dialog, IDC_PORT_1E0) && Checked(dialog, IDC_PORT_2E0), "2E0 checked");
        for (int id = IDC_IRQ5; id <= IDC_IRQ15; ++id)
            CHECK(Checked(dialog, id) == (id == IDC_IRQ15), "interrupt button %d", id);
        CHECK(ItemText(dialog, IDC_REGION).empty(), "region %s", ItemText(dialog, IDC_REGION).c_str());
        CHECK(ItemText(dialog, IDC_CHANNEL) == "0", "channel %s", ItemText(dialog, IDC_CHANNEL).c_str());
        CHECK(ItemText(dialog, IDC_VERSION) == "0", "version %s", ItemText(dialog, IDC_VERSION).c_str());
        CHECK(FocusId(dialog) == IDC_CHANNEL, "focus after the range message on %d, not the channel field", FocusId(dialog));
        Click(dialog, IDC_CANCEL);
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
    WaitFor([&] { return ItemText(dialog, edit) == upFrom; });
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
        WaitFor([&] { return ItemText(dialog, IDC_MAGAZINE) == "9" && FocusId(dialog) == IDC_MAGAZINE; });
        CHECK(ItemText(dialog, IDC_MAGAZINE) == "9", "magazine %s", ItemText(dialog, IDC_MAGAZINE).c_str());
        CHECK(FocusId(dialog) == IDC_MAGAZINE, "focus after the range message on %d, not the magazine field",
              FocusId(dialog));
        // Typing goes to the field: a valid magazine replaces the bad one.
        ToFront(dialog);
        Key(VK_END);
        Key(VK_BACK);
        Key('3');
        WaitFor([&] { return ItemText(dialog, IDC_MAGAZINE) == "3"; });
        CHECK(ItemText(dialog, IDC_MAGAZINE) == "3", "typed magazine %s", ItemText(dialog, IDC_MAGAZINE).c_str());
        Click(dialog, IDC_CANCEL);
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
    ToFront(dialog);
    Step("settings dialog: the channel's and the magazine's up-downs by mouse");
    CheckArrows(dialog, IDC_CHANNEL_SPIN, IDC_CHANNEL, "channel", "40", "41", "40");
    CheckArrows(dialog, IDC_CHANNEL_SPIN, IDC_CHANNEL, "channel at the top", "105", "1", "105");
    CheckArrows(dialog, IDC_MAGAZINE_SPIN, IDC_MAGAZINE, "magazine", "7", "0", "7");

    Step("channel search: both up-downs by mouse");
    Click(dialog, IDC_SEARCH);
    HWND search = WaitWindow("#32770", "频道搜索", 10000);
    CHECK(search != nullptr, "no search dialog");
    if (search) {
        ToFront(search);
        CheckArrows(search, IDC_START_SPIN, IDC_START_CHANNEL, "start channel", "1", "2", "1");
        CheckArrows(search, IDC_END_SPIN, IDC_END_CHANNEL, "end channel", "105", "1", "105");
        Click(search, IDC_CLOSE_BUTTON);
        CHECK(WaitGone("#32770", "频道搜索", 5000), "search dialog closed");
    }
    Click(dialog, IDC_CANCEL);
    CHECK(WaitExit(process, 15000) == 0, "exit code");

    StoredOddValues(bin, iniFile);
    StoredMagazine(bin, iniFile);
    std::printf(failures ? "%d checks failed\n" : "all checks passed\n", failures);
    return failures ? 1 : 0;
}

// The whole run's program and its settings dialog, as the steps below
// hand them on.
struct Session {
    std::string bin;
    std::string iniFile;
    DriverLog log;
    PROCESS_INFORMATION process = {};
    HWND dialog = nullptr;
};

// The first start without vxlrcv6.ini: the main window minimized behind the
// settings dialog, every field at its default.
bool StartUpWithoutFile(Session& s)
{
    Step("start-up without a configuration file");
    s.dialog = StartSettings(s.bin, &s.process);
    if (!s.dialog)
        return false;
    const HWND dialog = s.dialog;
    HWND mainWindow = FindWindowA("Tavcon", nullptr);
    CHECK(mainWindow && Text(mainWindow) == "Vexlor卡参数设置", "main window");
    CHECK(mainWindow && IsIconic(mainWindow), "main window minimized");
    CHECK(GetWindow(dialog, GW_OWNER) == mainWindow, "dialog owned by the main window");
    CHECK(Checked(dialog, IDC_PORT_1E0) && !Checked(dialog, IDC_PORT_2E0), "port 1E0");
    for (int id = IDC_IRQ5; id <= IDC_IRQ15; ++id)
        CHECK(Checked(dialog, id) == (id == IDC_IRQ10), "interrupt button %d", id);
    CHECK(ItemText(dialog, IDC_CHANNEL) == "40", "channel %s", ItemText(dialog, IDC_CHANNEL).c_str());
    CHECK(ItemText(dialog, IDC_MAGAZINE) == "1", "magazine %s", ItemText(dialog, IDC_MAGAZINE).c_str());
    CHECK(ItemText(dialog, IDC_REGION) == "3  北京", "region %s", ItemText(dialog, IDC_REGION).c_str());
    CHECK(ItemText(dialog, IDC_US_RATE) == "333", "US rate");
    CHECK(ItemText(dialog, IDC_HK_RATE) == "444", "HK rate");
    CHECK(ItemText(dialog, IDC_FRAME_CODE) == "39", "frame code");
    CHECK(ItemText(dialog, IDC_VERSION) == "3c", "version %s", ItemText(dialog, IDC_VERSION).c_str());
    CHECK(!Checked(dialog, IDC_POLLING_TEST), "polling test off");
    return true;
}

// Updates on the driver's notifications: counts and the error rate shown.
void InterruptUpdates(Session& s)
{
    const HWND dialog = s.dialog;
    const DriverLog& log = s.log;
    Step("interrupt-driven updates through message 2258");
    // The rate shows from the tenth update on.
    WaitFor([&] {
        return log.Posts(dialog) >= 12 && ItemNumber(dialog, IDC_SHANGHAI_COUNT) != 0 &&
               ItemNumber(dialog, IDC_SHENZHEN_COUNT) != 0;
    });
    CHECK(log.Posts(dialog) >= 12, "posts %d", log.Posts(dialog));
    CHECK(ItemNumber(dialog, IDC_TOTAL_PACKETS) > 0, "total %s", ItemText(dialog, IDC_TOTAL_PACKETS).c_str());
    CHECK(ItemNumber(dialog, IDC_SHANGHAI_COUNT) > 0, "Shanghai %s", ItemText(dialog, IDC_SHANGHAI_COUNT).c_str());
    CHECK(ItemNumber(dialog, IDC_SHENZHEN_COUNT) > 0, "Shenzhen %s", ItemText(dialog, IDC_SHENZHEN_COUNT).c_str());
    CHECK(ItemText(dialog, IDC_ERROR_RATE) == "0%", "rate %s", ItemText(dialog, IDC_ERROR_RATE).c_str());
}

// The polling test: nothing without interrupts on a line the card does not
// use, counts growing while polled, and interrupts again on the card's line.
void PollingTest(Session& s)
{
    const HWND dialog = s.dialog;
    const DriverLog& log = s.log;
    const PROCESS_INFORMATION& process = s.process;
    Step("polling test, with the driver hooked to a line the card does not use");
    Click(dialog, IDC_IRQ5); // IRQ5: the card interrupts on line 10, so nothing is posted
    WaitFor([&] { return Checked(dialog, IDC_IRQ5) && !Checked(dialog, IDC_IRQ10); });
    CHECK(Checked(dialog, IDC_IRQ5) && !Checked(dialog, IDC_IRQ10), "IRQ5 checked");
    // The driver hooked to line 5; a post already under way has arrived
    // once the card has taken in more packets.
    CHECK(WaitFor([&] { return DriverHooked(process, 5); }), "the driver is not hooked to line 5");
    CHECK(StationPasses(process, kQuietPackets), "the station passes no packets");
    int posts = log.Posts(dialog);
    int total = ItemNumber(dialog, IDC_TOTAL_PACKETS);
    // As many packets again: on line 10 each would have been posted.
    CHECK(StationPasses(process, kQuietPackets), "the station passes no packets");
    CHECK(log.Posts(dialog) == posts && ItemNumber(dialog, IDC_TOTAL_PACKETS) == total, "no updates without interrupts");
    Click(dialog, IDC_POLLING_TEST);
    WaitFor([&] { return Checked(dialog, IDC_POLLING_TEST); });
    CHECK(Checked(dialog, IDC_POLLING_TEST), "polling test ticked");
    const int shanghai = ItemNumber(dialog, IDC_SHANGHAI_COUNT);
    const int shenzhen = ItemNumber(dialog, IDC_SHENZHEN_COUNT);
    total = ItemNumber(dialog, IDC_TOTAL_PACKETS);
    WaitFor([&] {
        return ItemNumber(dialog, IDC_TOTAL_PACKETS) > total && ItemNumber(dialog, IDC_SHANGHAI_COUNT) > shanghai &&
               ItemNumber(dialog, IDC_SHENZHEN_COUNT) > shenzhen;
    });
    CHECK(ItemNumber(dialog, IDC_TOTAL_PACKETS) > total, "total %d -> %s", total, ItemText(dialog, IDC_TOTAL_PACKETS).c_str());
    CHECK(ItemNumber(dialog, IDC_SHANGHAI_COUNT) > shanghai, "Shanghai %d -> %s", shanghai, ItemText(dialog, IDC_SHANGHAI_COUNT).c_str());
    CHECK(ItemNumber(dialog, IDC_SHENZHEN_COUNT) > shenzhen, "Shenzhen %d -> %s", shenzhen, ItemText(dialog, IDC_SHENZHEN_COUNT).c_str());
    CHECK(log.Posts(dialog) == posts, "polled, not interrupted: %d -> %d", posts, log.Posts(dialog));
    Click(dialog, IDC_POLLING_TEST);
    WaitFor([&] { return !Checked(dialog, IDC_POLLING_TEST); });
    CHECK(!Checked(dialog, IDC_POLLING_TEST), "polling test cleared");
    Sync(dialog); // a poll under way has ended
    total = ItemNumber(dialog, IDC_TOTAL_PACKETS);
    CHECK(StationPasses(process, kQuietPackets), "the station passes no packets");
    CHECK(ItemNumber(dialog, IDC_TOTAL_PACKETS) == total, "polling stopped");
    Click(dialog, IDC_IRQ10); // back to the card's line 10: interrupts again
    WaitFor([&] { return log.Posts(dialog) > posts; });
    CHECK(log.Posts(dialog) > posts, "interrupts again on IRQ10");
}

// A channel out of range typed: the message, and the field keeps the text.
void ChannelOutOfRange(Session& s)
{
    const HWND dialog = s.dialog;
    Step("channel out of range");
    Type(dialog, IDC_CHANNEL, "106");
    std::string text = AnswerMessageBox("参数设置错误");
    CHECK(text == "频道号超出范围！", "message %s", text.c_str());
    CHECK(ItemText(dialog, IDC_CHANNEL) == "106", "the field keeps the text");
    Type(dialog, IDC_CHANNEL, "105");
    WaitFor([&] { return ItemText(dialog, IDC_CHANNEL) == "105"; });
}

// The channel's and the magazine's up-downs wrap around at their ends.
void UpDownsWrap(Session& s)
{
    const HWND dialog = s.dialog;
    Step("the channel's up-down control wraps around");
    ClickArrow(dialog, IDC_CHANNEL_SPIN, true);
    WaitFor([&] { return ItemText(dialog, IDC_CHANNEL) == "1"; });
    CHECK(ItemText(dialog, IDC_CHANNEL) == "1", "105 up: %s", ItemText(dialog, IDC_CHANNEL).c_str());
    ClickArrow(dialog, IDC_CHANNEL_SPIN, false);
    WaitFor([&] { return ItemText(dialog, IDC_CHANNEL) == "105"; });
    CHECK(ItemText(dialog, IDC_CHANNEL) == "105", "1 down: %s", ItemText(dialog, IDC_CHANNEL).c_str());
    ClickArrow(dialog, IDC_MAGAZINE_SPIN, false);
    WaitFor([&] { return ItemText(dialog, IDC_MAGAZINE) == "0"; });
    CHECK(ItemText(dialog, IDC_MAGAZINE) == "0", "magazine 1 down: %s", ItemText(dialog, IDC_MAGAZINE).c_str());
    ClickArrow(dialog, IDC_MAGAZINE_SPIN, true);
    WaitFor([&] { return ItemText(dialog, IDC_MAGAZINE) == "1"; });
    CHECK(ItemText(dialog, IDC_MAGAZINE) == "1", "magazine 0 up: %s", ItemText(dialog, IDC_MAGAZINE).c_str());
    Type(dialog, IDC_CHANNEL, "41");
    WaitFor([&] { return ItemText(dialog, IDC_CHANNEL) == "41"; });
    CHECK(ItemText(dialog, IDC_CHANNEL) == "41", "channel %s", ItemText(dialog, IDC_CHANNEL).c_str());
}

// A channel search over 38..42 finds the station's channel, which 取 takes.
void ChannelSearch(Session& s)
{
    const HWND dialog = s.dialog;
    Step("channel search 38..42");
    Click(dialog, IDC_SEARCH);
    HWND search = WaitWindow("#32770", "频道搜索", 10000);
    CHECK(search != nullptr, "no search dialog");
    if (search) {
        CHECK(ItemText(search, IDC_START_CHANNEL) == "1" && ItemText(search, IDC_END_CHANNEL) == "105", "initial range");
        SendMessageA(GetDlgItem(search, IDC_START_CHANNEL), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("38"));
        SendMessageA(GetDlgItem(search, IDC_END_CHANNEL), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("42"));
        Click(search, IDC_SEARCH_START);
        WaitFor([&] { return ItemText(search, IDC_SEARCH_STATUS) == "搜索完成"; }, 60000);
        CHECK(ItemText(search, IDC_SEARCH_STATUS) == "搜索完成", "status %s", ItemText(search, IDC_SEARCH_STATUS).c_str());
        HWND list = GetDlgItem(search, IDC_FOUND_LIST);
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
        Click(search, IDC_SEARCH_TAKE);
        CHECK(WaitGone("#32770", "频道搜索", 5000), "search dialog closed");
        WaitFor([&] { return ItemText(dialog, IDC_CHANNEL) == "40"; });
        CHECK(ItemText(dialog, IDC_CHANNEL) == "40", "taken channel %s", ItemText(dialog, IDC_CHANNEL).c_str());
    }
}

// The information selection opens cleared and takes its groups.
void InformationSelection(Session& s)
{
    const HWND dialog = s.dialog;
    Step("information selection");
    Click(dialog, IDC_INFO);
    HWND info = WaitWindow("#32770", "选择信息", 10000);
    CHECK(info != nullptr, "no information dialog");
    if (info) {
        for (int id = IDC_GROUP_SHANGHAI; id <= IDC_GROUP_MINUTES; ++id)
            CHECK(!Checked(info, id), "group %d opens cleared", id);
        SendMessageA(GetDlgItem(info, IDC_GROUP_SHANGHAI), BM_CLICK, 0, 0);
        SendMessageA(GetDlgItem(info, IDC_GROUP_MINUTES), BM_CLICK, 0, 0);
        CHECK(Checked(info, IDC_GROUP_SHANGHAI) && Checked(info, IDC_GROUP_MINUTES), "groups ticked");
        Click(info, IDOK);
        CHECK(WaitGone("#32770", "选择信息", 5000), "information dialog closed");
    }
}

// Confirm while a directory stands where vxlrcv6.ini goes: the message, and
// the dialog stays open.
void ConfirmIntoDirectory(Session& s)
{
    const HWND dialog = s.dialog;
    const std::string& iniFile = s.iniFile;
    Step("confirm with a directory in place of vxlrcv6.ini");
    CHECK(CreateDirectoryA(iniFile.c_str(), nullptr), "directory %s", iniFile.c_str());
    Click(dialog, IDC_CONFIRM);
    const std::string text = AnswerMessageBox("参数设置错误");
    CHECK(text == "配置文件vxlrcv6.ini无法写入！", "message %s", text.c_str());
    Sync(dialog); // the confirmation's handler has run to its end
    CHECK(IsWindow(dialog) && IsWindowVisible(dialog), "the dialog stays open");
    CHECK(RemoveDirectoryA(iniFile.c_str()), "nothing was written into the directory");
}

// Confirm writes the file, idles the decoder and ends the program.
void ConfirmAndEnd(Session& s, const std::string& expectedFile)
{
    const HWND dialog = s.dialog;
    const DriverLog& log = s.log;
    const PROCESS_INFORMATION& process = s.process;
    const std::string& iniFile = s.iniFile;
    Step("confirm writes the file, idles the decoder and ends the program");
    VxdSnapshot card = {};
    CHECK(ProbeDriver(process.hProcess, process.dwProcessId, &card), "driver probe");
    // Receiving: interrupt operation, decoder mode 4 with magazine 1.
    CHECK(card.interruptOperation == 1 && card.decoderMode == 4 && card.decoderMagazine == 1,
          "receiving: interrupt operation %u, decoder mode %u magazine %u", card.interruptOperation,
          card.decoderMode, card.decoderMagazine);
    std::printf("   receiving: decoder mode %u magazine %u, interrupt operation %u\n", card.decoderMode,
                card.decoderMagazine, card.interruptOperation);
    Click(dialog, IDC_CONFIRM);
    WaitFor([&] { return !IsWindow(dialog); }, 10000);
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
}

} // namespace

int main(int argc, char** argv)
{
    char windows[MAX_PATH];
    GetWindowsDirectoryA(windows, MAX_PATH);
    const std::string iniFile = std::string(windows) + "\\vxlrcv6.ini";
    const std::string bin = ProgramDirectory();
    if (argc == 3 && std::strcmp(argv[1], "--screenshots") == 0)
        return Screenshots(bin, WindowsPath(argv[2]), iniFile);
    if (argc == 2 && std::strcmp(argv[1], "--bad-range") == 0)
        return BadRangeDuringSearch(bin);
    if (argc == 2 && std::strcmp(argv[1], "--arrows") == 0)
        return Arrows(bin, iniFile);
    if (argc == 2 && std::strcmp(argv[1], "--keyboard") == 0)
        return Keyboard(bin, iniFile);
    if (argc < 2) {
        std::printf("usage: win_drive_tavcon <expected vxlrcv6.ini>\n");
        return 2;
    }
    const std::string expectedFile = WindowsPath(argv[1]);
    DriverLog log{WindowsPath(std::getenv("VXL_DRIVER_LOG"))};
    DeleteFileA(iniFile.c_str());
    DeleteFileA(log.path.c_str());

    MissingLibrary(bin);
    StoredOddValues(bin, iniFile);

    Session s{bin, iniFile, log};
    if (!StartUpWithoutFile(s))
        return 1;
    InterruptUpdates(s);
    PollingTest(s);
    ChannelOutOfRange(s);
    UpDownsWrap(s);
    ChannelSearch(s);
    InformationSelection(s);
    ConfirmIntoDirectory(s);
    ConfirmAndEnd(s, expectedFile);

    std::printf(failures ? "%d checks failed\n" : "all checks passed\n", failures);
    return failures ? 1 : 0;
}
