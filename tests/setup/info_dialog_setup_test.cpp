// The information selection dialog: groups opened from the current entry
// values, 确定 and 取消.
#include <gtest/gtest.h>

#include <cstring>

#include "setup/resource.h"
#include "setup/tavcon.h"
#include "tests/setup/setup_fakes.h"

namespace {

// The entries' selecting values, keys 1..13 (written out from the file format).
const char* const kSelecting[13] = {"2,1", "3,1", "12,2", "13,2", "0,2", "1,2", "2,2",
                                    "3,2", "4,2", "5,2", "6,2", "7,2", "22,2"};

class InfoDialogTest : public ::testing::Test {
protected:
    fake::Dialog dialog;
    void SetUp() override { tavcon::ResetSetupState(); }
    void TearDown() override { tavcon::ResetSetupState(); }
    void Entries(std::initializer_list<int> keys, const char* value = nullptr)
    {
        for (int key : keys)
            std::strcpy(tavcon::App.settings.entries[key - 1], value ? value : kSelecting[key - 1]);
    }
    std::vector<int> Ticked()
    {
        std::vector<int> on;
        for (int box : {1059, 1060, 1061, 1062})
            if (dialog.checked[box])
                on.push_back(box);
        return on;
    }
    std::vector<std::string> All()
    {
        std::vector<std::string> values;
        for (const auto& entry : tavcon::App.settings.entries)
            values.push_back(entry);
        return values;
    }
};

struct OpenCase {
    std::vector<int> selectedKeys;
    std::vector<int> ticked;
};

TEST_F(InfoDialogTest, GroupOpensTickedOnlyWhenAllItsEntriesSelect)
{
    const OpenCase cases[] = {
        {{}, {}},
        {{1, 3}, {1059}},
        {{1}, {}},
        {{2, 4}, {1060}},
        {{5, 6, 7, 8, 9, 10, 11, 12}, {1061}},
        {{5, 6, 7, 8, 9, 10, 11}, {}},
        {{13}, {1062}},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, {1059, 1060, 1061, 1062}},
    };
    for (const auto& c : cases) {
        tavcon::ResetSetupState();
        dialog = fake::Dialog();
        for (int key : c.selectedKeys)
            Entries({key});
        tavcon::InfoInit(dialog);
        EXPECT_EQ(Ticked(), c.ticked) << c.selectedKeys.size();
    }
}

TEST_F(InfoDialogTest, OtherSpellingsDoNotSelect)
{
    Entries({1});
    Entries({3}, "18,2");
    Entries({13}, "22,02");
    tavcon::InfoInit(dialog);
    EXPECT_TRUE(Ticked().empty());
}

TEST_F(InfoDialogTest, ConfirmSetsOrEmptiesEveryGroup)
{
    Entries({1}); // half of 上海股票: emptied by confirming it unticked
    Entries({6});
    tavcon::InfoInit(dialog);
    dialog.checked[1061] = true;
    dialog.checked[1062] = true;
    tavcon::InfoCommand(dialog, 1, tavcon::kClicked);
    EXPECT_EQ(All(), (std::vector<std::string>{"", "", "", "", "0,2", "1,2", "2,2", "3,2", "4,2", "5,2", "6,2",
                                               "7,2", "22,2"}));
    EXPECT_EQ(dialog.ended, 1);
}

TEST_F(InfoDialogTest, CancelKeepsTheEntries)
{
    Entries({1});
    tavcon::InfoInit(dialog);
    dialog.checked[1060] = true;
    tavcon::InfoCommand(dialog, 2, tavcon::kClicked);
    EXPECT_EQ(All()[0], "2,1");
    EXPECT_EQ(All()[1], "");
    EXPECT_EQ(dialog.ended, 1);
}

TEST_F(InfoDialogTest, ConfirmedSelectionIsWrittenByTheSettingsConfirm)
{
    fake::Library library;
    fake::File file;
    fake::Dialog settings;
    settings.dropDowns.insert(IDC_REGION);
    tavcon::SetupInit(settings, library, file);
    tavcon::InfoInit(dialog);
    dialog.checked[1059] = true;
    tavcon::InfoCommand(dialog, 1, tavcon::kClicked);
    tavcon::SetupCommand(1021, tavcon::kClicked);
    ASSERT_EQ(file.written.size(), 1u);
    EXPECT_STREQ(file.written[0].entries[0], "2,1");
    EXPECT_STREQ(file.written[0].entries[2], "12,2");
    EXPECT_STREQ(file.written[0].entries[1], "");
}

} // namespace
