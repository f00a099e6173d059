// The information selection dialog IDD_REGISTERINFO: four kinds of
// information, each a fixed group of the thirteen registration entries.
#include "receiver/config/config_keys.h"
#include "setup/resource.h"
#include "setup/tavcon.h"

namespace tavcon {

namespace {

static_assert(kRegisterEntryCount == kEntryCount, "thirteen entries");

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
        if (!IsEntrySelected(&App.settings, group.first + i * group.stride + 1))
            return false;
    }
    return true;
}

void SetGroup(const InfoGroup& group, bool selected)
{
    for (int i = 0; i < group.count; ++i) {
        SelectEntry(&App.settings, group.first + i * group.stride + 1, selected);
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
