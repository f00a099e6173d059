// Reading a whole capture file, for the host tools and the virtual card's
// replay. A wrong magic, version or layout is an error with a message; a
// file cut anywhere after the header yields the complete records before
// the cut (a torn last record, as a power cut leaves it, is dropped and
// counted).
#ifndef VXL_CAPTURE_CAPTURE_READER_H
#define VXL_CAPTURE_CAPTURE_READER_H

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "capture/capture_format.h"

namespace capture {

struct Capture {
    CaptureHeader header;
    std::vector<CaptureRecord> records;
    size_t tornBytes = 0; // bytes of an incomplete last record, ignored
};

inline std::string DescribeError(CaptureError error, const CaptureHeader& h, size_t size)
{
    switch (error) {
    case CaptureError::None:
        return "";
    case CaptureError::ShortHeader:
        return "truncated header: " + std::to_string(size) + " of " + std::to_string(kCaptureHeaderSize) + " bytes";
    case CaptureError::BadMagic:
        return "not a capture file (wrong magic)";
    case CaptureError::BadVersion:
        return "capture format version " + std::to_string(h.version) + " is not supported (this reader knows " +
               std::to_string(kCaptureVersion) + ")";
    case CaptureError::BadLayout:
        return "bad header: header size " + std::to_string(h.headerSize) + ", record size " +
               std::to_string(h.recordSize) + " (expected " + std::to_string(kCaptureHeaderSize) + " and " +
               std::to_string(kCaptureRecordSize) + ")";
    }
    return "unknown error";
}

// The file's bytes as a capture. Returns false with a message on a bad header.
inline bool ParseCapture(const std::string& bytes, Capture* out, std::string* error)
{
    const uint8_t* data = reinterpret_cast<const uint8_t*>(bytes.data());
    out->records.clear();
    out->tornBytes = 0;
    CaptureError e = DecodeCaptureHeader(data, bytes.size(), &out->header);
    if (e != CaptureError::None) {
        *error = DescribeError(e, out->header, bytes.size());
        return false;
    }
    const size_t body = bytes.size() - kCaptureHeaderSize;
    const size_t count = body / kCaptureRecordSize;
    out->tornBytes = body % kCaptureRecordSize;
    out->records.resize(count);
    for (size_t i = 0; i < count; ++i)
        DecodeCaptureRecord(data + kCaptureHeaderSize + i * kCaptureRecordSize, &out->records[i]);
    return true;
}

inline bool ReadCaptureFile(const std::string& path, Capture* out, std::string* error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    std::ostringstream s;
    s << in.rdbuf();
    return ParseCapture(s.str(), out, error);
}

inline std::string EncodeCapture(const Capture& c)
{
    std::string bytes(kCaptureHeaderSize + c.records.size() * kCaptureRecordSize, '\0');
    uint8_t* data = reinterpret_cast<uint8_t*>(bytes.data());
    EncodeCaptureHeader(c.header, data);
    for (size_t i = 0; i < c.records.size(); ++i)
        EncodeCaptureRecord(c.records[i], data + kCaptureHeaderSize + i * kCaptureRecordSize);
    return bytes;
}

} // namespace capture

#endif
