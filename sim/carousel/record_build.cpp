#include "sim/carousel/record_build.h"

#include <utility>

namespace sim::carousel {

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

void PutBytes(std::vector<uint8_t>& out, const void* data, size_t n)
{
    const auto* p = static_cast<const uint8_t*>(data);
    out.insert(out.end(), p, p + n);
}

RecordSpec Record(uint8_t infoClass, uint32_t number, std::vector<uint8_t> payload)
{
    RecordSpec r;
    r.infoClass = infoClass;
    r.number = number;
    r.payload = std::move(payload);
    r.explicitLength = uint8_t(r.payload.size());
    return r;
}

std::vector<std::vector<uint8_t>> SplitGbk(const std::string& text, size_t room)
{
    std::vector<std::vector<uint8_t>> parts(1);
    for (size_t i = 0; i < text.size();) {
        const size_t width = uint8_t(text[i]) >= 0x81 && i + 1 < text.size() ? 2 : 1;
        if (parts.back().size() + width > room)
            parts.emplace_back();
        for (size_t k = 0; k < width; ++k)
            parts.back().push_back(uint8_t(text[i + k]));
        i += width;
    }
    return parts;
}

void SegmentedText(std::vector<RecordSpec>& out, uint8_t infoClass, uint32_t number, const std::string& text,
                   bool markLast)
{
    RecordSpec probe;
    probe.infoClass = infoClass;
    probe.segment = 0;
    probe.explicitLength = 0;
    const auto parts = SplitGbk(text, size_t(probe.PayloadRoom()));
    for (size_t i = 0; i < parts.size(); ++i) {
        RecordSpec r = Record(infoClass, number, parts[i]);
        r.segment = uint8_t(i);
        r.segmented = !markLast || i + 1 < parts.size();
        out.push_back(r);
    }
}

} // namespace sim::carousel
