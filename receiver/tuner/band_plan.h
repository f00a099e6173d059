// The band plan: China's 8 MHz PAL-D channel raster as the receiver numbers
// it, and the band choices of the two tuner kinds. Data only; the table is
// computed in channel_table.h and used in tuner.cpp.
#ifndef VXL_RECEIVER_TUNER_BAND_PLAN_H
#define VXL_RECEIVER_TUNER_BAND_PLAN_H

#include <stdint.h>

constexpr int kLastChannel = 105;          // channel numbers run 1..105; 0 stands for no channel
constexpr double kChannelSpacingMHz = 8.0; // every channel of a run is 8 MHz above the one before
constexpr double kTableIntermediateMHz = 38.0; // the table holds picture carrier + 38.0 MHz

// One run of consecutive channels. Oscillator = picture carrier + 38.0 MHz.
struct ChannelRun {
    int first;
    int last;
    double firstOscillatorMHz;
};

// DS-1..DS-57 under their own numbers; Z-1..Z-37 from 61, Z-38..Z-42 from
// 101. Numbers 58..60 and 98..100 are empty.
constexpr ChannelRun kChannelRuns[] = {
    {1, 3, 87.75},     // DS-1..DS-3, picture 49.75..65.75
    {4, 5, 115.25},    // DS-4, DS-5, picture 77.25..85.25
    {6, 12, 206.25},   // DS-6..DS-12, picture 168.25..216.25
    {13, 24, 509.25},  // DS-13..DS-24, picture 471.25..559.25
    {25, 57, 645.25},  // DS-25..DS-57, picture 607.25..863.25
    {61, 67, 150.25},  // Z-1..Z-7, picture 112.25..160.25
    {68, 97, 262.25},  // Z-8..Z-37, picture 224.25..456.25
    {101, 105, 605.25}, // Z-38..Z-42, picture 567.25..599.25
};

// Three-wire tuner: band code by channel number (not by frequency), so the
// VHF cable channels from 61 up share the UHF code.
struct BandCodeRow {
    int belowChannel; // the row applies to channel numbers below this one
    uint32_t code;
};
constexpr BandCodeRow kThreeWireBands[] = {
    {6, 1},  // VHF low, channels 1..5
    {13, 2}, // VHF high, channels 6..12
};
constexpr uint32_t kThreeWireOtherBand = 8; // channel 13 and up

// Three-wire synthesizer: 50 kHz steps on the 38.0 MHz intermediate
// frequency; a 19-bit word, band code in bits 18..15, divider in 14..0.
constexpr double kThreeWireStepHz = 50000.0;
constexpr uint32_t kThreeWireBandShift = 15;
constexpr int kThreeWireBits = 19;

// Two-wire synthesizer: 62.5 kHz steps (divider = oscillator × 16) on a
// 38.9 MHz intermediate frequency; it picks its band byte by picture carrier.
constexpr double kTwoWireIntermediateMHz = 38.9;
constexpr double kTwoWireStepsPerMHz = 16.0;
constexpr double kTwoWireRounding = 0.1;
constexpr double kTwoWireLowestPictureMHz = 48.25;
constexpr double kTwoWireHighestPictureMHz = 863.25;

struct TwoWireBandRow {
    double upToPictureMHz; // the row applies up to this picture carrier...
    bool inclusive;        // ...including it, or only below it
    uint8_t band;
};
constexpr TwoWireBandRow kTwoWireBands[] = {
    {170.0, true, 0xA0},  // VHF low
    {450.0, false, 0x90}, // VHF high
};
constexpr uint8_t kTwoWireOtherBand = 0x30; // UHF, 450 MHz and up

#endif
