// The reception monitor in the settings dialog: packet statistics, error
// rate and the Shanghai and Shenzhen record counts, updated on the card's
// notification message or on the polling test's timer.
#include "platform/win32_api.h"
#include "setup/library_calls.h"
#include "setup/resource.h"
#include "setup/tavcon.h"

namespace tavcon {

namespace {

constexpr int kRateEvery = 8; // a rate is computed when more updates than this have passed

void ShowNumber(int control, int32_t value, const char* suffix = "")
{
    char text[16];
    wsprintfA(text, "%d%s", value, suffix);
    App.dialog->SetText(control, text);
}

// (previous good - good) * 100 / (total - previous total) + 100, wrapping
// like 32-bit registers, the division truncating toward zero.
int32_t ErrorRate(int32_t previousTotal, int32_t previousGood, int32_t total, int32_t good)
{
    int32_t lost = static_cast<int32_t>(static_cast<uint32_t>(previousGood) - static_cast<uint32_t>(good));
    int32_t scaled = static_cast<int32_t>(static_cast<uint32_t>(lost) * 100u);
    int32_t counted = static_cast<int32_t>(static_cast<uint32_t>(total) - static_cast<uint32_t>(previousTotal));
    // The one quotient that does not fit (it would fault the processor).
    int32_t quotient = counted == -1 && scaled == INT32_MIN ? INT32_MIN : scaled / counted;
    return static_cast<int32_t>(static_cast<uint32_t>(quotient) + 100u);
}

} // namespace

void MonitorUpdate()
{
    MonitorState& m = App.monitor;
    // A missing-export message runs a nested message loop in which further
    // ticks arrive; they must not start updates of their own.
    if (m.updating)
        return;
    m.updating = true;

    const int32_t previousTotal = m.total;
    const int32_t previousGood = m.good;
    const int32_t previousBad = m.bad;

    CallTestResult(&m.total, &m.good);

    const int32_t ready = CallReceiveInfo();
    if (ready != 0) {
        for (int32_t i = 0; i < ready; ++i) {
            if (!CallDataAcquisition(i, &m.record) || m.record.Class != 1)
                continue;
            if (m.record.Number == 2)
                ++m.shanghai;
            else if (m.record.Number == 3)
                ++m.shenzhen;
        }
        ShowNumber(IDC_SHANGHAI_COUNT, m.shanghai);
        ShowNumber(IDC_SHENZHEN_COUNT, m.shenzhen);
    }

    if (m.updates > kRateEvery) {
        m.updates = 0;
        m.bad = static_cast<int32_t>(static_cast<uint32_t>(m.total) - static_cast<uint32_t>(m.good));
        if (m.total != previousTotal)
            m.rate = ErrorRate(previousTotal, previousGood, m.total, m.good);
        ShowNumber(IDC_ERROR_RATE, m.rate, "%");
        App.dialog->Repaint(IDC_ERROR_RATE);
    }
    ++m.updates;

    if (m.total != previousTotal)
        ShowNumber(IDC_TOTAL_PACKETS, m.total);
    if (m.bad != previousBad)
        ShowNumber(IDC_BAD_PACKETS, m.bad);

    m.updating = false;
}

} // namespace tavcon
