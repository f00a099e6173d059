// ChannelTable: the oscillator frequency, in MHz, for every channel number
// 0..105, computed at compile time from the runs of band_plan.h. Entry n is
// the first entry of its run + 8.0 × (n − first channel of the run); entry 0
// and the empty channels hold 0.0. All entries are multiples of 0.25 MHz and
// so exact doubles.
#ifndef VXL_RECEIVER_TUNER_CHANNEL_TABLE_H
#define VXL_RECEIVER_TUNER_CHANNEL_TABLE_H

#include "receiver/tuner/band_plan.h"

struct ChannelTableData {
    double oscillatorMHz[kLastChannel + 1];
};

constexpr ChannelTableData MakeChannelTable()
{
    ChannelTableData table = {};
    for (const ChannelRun& run : kChannelRuns)
        for (int n = run.first; n <= run.last; ++n)
            table.oscillatorMHz[n] = run.firstOscillatorMHz + kChannelSpacingMHz * (n - run.first);
    return table;
}

inline constexpr ChannelTableData ChannelTable = MakeChannelTable();

static_assert(ChannelTable.oscillatorMHz[0] == 0.0);
static_assert(ChannelTable.oscillatorMHz[1] == 87.75);
static_assert(ChannelTable.oscillatorMHz[3] == 103.75);
static_assert(ChannelTable.oscillatorMHz[4] == 115.25);
static_assert(ChannelTable.oscillatorMHz[5] == 123.25);
static_assert(ChannelTable.oscillatorMHz[6] == 206.25);
static_assert(ChannelTable.oscillatorMHz[12] == 254.25);
static_assert(ChannelTable.oscillatorMHz[13] == 509.25);
static_assert(ChannelTable.oscillatorMHz[24] == 597.25);
static_assert(ChannelTable.oscillatorMHz[25] == 645.25);
static_assert(ChannelTable.oscillatorMHz[40] == 765.25);
static_assert(ChannelTable.oscillatorMHz[57] == 901.25);
static_assert(ChannelTable.oscillatorMHz[58] == 0.0 && ChannelTable.oscillatorMHz[59] == 0.0 &&
              ChannelTable.oscillatorMHz[60] == 0.0);
static_assert(ChannelTable.oscillatorMHz[61] == 150.25);
static_assert(ChannelTable.oscillatorMHz[67] == 198.25);
static_assert(ChannelTable.oscillatorMHz[68] == 262.25);
static_assert(ChannelTable.oscillatorMHz[97] == 494.25);
static_assert(ChannelTable.oscillatorMHz[98] == 0.0 && ChannelTable.oscillatorMHz[99] == 0.0 &&
              ChannelTable.oscillatorMHz[100] == 0.0);
static_assert(ChannelTable.oscillatorMHz[101] == 605.25);
static_assert(ChannelTable.oscillatorMHz[105] == 637.25);

#endif
