// The information selection dialog IDD_REGISTERINFO: four kinds of
// information, each a fixed group of the thirteen registration entries.
#include <string.h>

#include "setup/resource.h"
#include "setup/tavcon.h"

namespace tavcon {

namespace {

// Each entry's only selecting value, for "信息类1" .. "信息类13".
constexpr const char* kSelectingValues[kEntryCount] = {
    "2,1", "3,1", "12,2", "13,2", "0,2", "1,2", "2,2", "3,2", "4,2", "5,2", "6,2", "7,2", "22,2",
};

struct InfoGroup {
    int checkBox;
    int first; // entry index (key number - 1) of the group's entries
    int count;
    int stride;
};

// 上海股票: keys 1 and 3; 深圳股票: keys 2 and 4; 短文信息: keys 5 to 12;
// 补分时: key 13.
constexpr InfoGroup kGroups[] = {
    {IDC_GROUP_SHANGHAI, 0, 2, 2},
    {IDC_GROUP_SHENZHEN, 1, 2, 2},
    {IDC_GROUP_TEXTS, 4, 8, 1},
    {IDC_GROUP_MINUTES, 12, 1, 1},
};

bool GroupSelected(const InfoGroup& group)
{
    for (int i = 0; i < group.count; ++i) {
        int entry = group.first + i * group.stride;
        if (strcmp(App.entries[entry], kSelectingValues[entry]) != 0)
            return false;
    }
    return true;
}

void SetGroup(const InfoGroup& group, bool selected)
{
    for (int i = 0; i < group.count; ++i) {
        int entry = group.first + i * group.stride;
        strcpy(App.entries[entry], selected ? kSelectingValues[entry] : "");
    }
}

} // namespace

void InfoInit(DialogView& dialog)
{
    for (const InfoGroup& group : kGroups)
        dialog.SetCheck(group.checkBox, false);
    for (const InfoGroup& group : kGroups)
        if (GroupSelected(group))
            dialog.SetCheck(group.checkBox, true);
}

void InfoCommand(DialogView& dialog, int control, int code)
{
    if (code != kClicked)
        return;
    if (control == IDC_OK_BUTTON) {
        for (const InfoGroup& group : kGroups)
            SetGroup(group, dialog.IsChecked(group.checkBox));
        dialog.End(1);
    } else if (control == IDC_CLOSE_BUTTON) {
        dialog.End(1);
    }
}

} // namespace tavcon
