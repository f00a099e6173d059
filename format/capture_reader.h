// Reading a capture file as a stream, for the host tools and the virtual
// card's replay: a small buffer refilled as the records are taken, so that
// a capture of a whole trading day costs no more memory than a minute's.
// The header is read and checked before anything after it: a wrong magic,
// version or layout is an error with a message. A file cut anywhere after
// the header yields the complete records before the cut (a torn last
// record, as a power cut leaves it, is dropped and counted); a closing
// record ends the records and tells that the capture ended cleanly.
#ifndef VXL_FORMAT_CAPTURE_READER_H
#define VXL_FORMAT_CAPTURE_READER_H

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "format/capture_format.h"

namespace capture {

// Where the bytes come from: a file, or bytes in memory (tests, small tools).
class ByteSource {
public:
    virtual ~ByteSource() = default;
    // Up to `size` bytes; fewer only at the end or on an error.
    virtual size_t Read(uint8_t* to, size_t size) = 0;
    // Back to byte `at` (< 65536: the first record of a pass).
    virtual bool Seek(uint32_t at) = 0;
    virtual bool Failed() const = 0;
};

class FileSource : public ByteSource {
public:
    explicit FileSource(std::FILE* file) : file_(file) {}
    ~FileSource() override { std::fclose(file_); }
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;
    size_t Read(uint8_t* to, size_t size) override { return std::fread(to, 1, size, file_); }
    bool Seek(uint32_t at) override
    {
        std::clearerr(file_);
        return std::fseek(file_, long(at), SEEK_SET) == 0;
    }
    bool Failed() const override { return std::ferror(file_) != 0; }

private:
    std::FILE* file_;
};

class MemorySource : public ByteSource {
public:
    explicit MemorySource(std::string bytes) : bytes_(std::move(bytes)) {}
    size_t Read(uint8_t* to, size_t size) override
    {
        const size_t n = std::min(size, bytes_.size() - at_);
        bytes_.copy(reinterpret_cast<char*>(to), n, at_);
        at_ += n;
        return n;
    }
    bool Seek(uint32_t at) override
    {
        at_ = std::min<size_t>(at, bytes_.size());
        return true;
    }
    bool Failed() const override { return false; }

private:
    std::string bytes_;
    size_t at_ = 0;
};

inline std::string DescribeError(CaptureError error, const CaptureHeader& h, size_t size)
{
    char text[kCaptureErrorText];
    DescribeCaptureError(error, h, size, text);
    return text;
}

class CaptureReader {
public:
    static constexpr size_t kBufferRecords = 512; // 25,088 bytes read at a time

    CaptureReader() : buffer_(kBufferRecords * kCaptureRecordSize) {}

    // Reads and checks the header; false with a message when the file
    // cannot be used.
    bool Open(std::unique_ptr<ByteSource> source, std::string* error)
    {
        source_ = std::move(source);
        header_ = CaptureHeader{};
        size_t got = 0;
        const CaptureError e = ReadCaptureHeader(
            [this](uint8_t* to, size_t size) { return source_->Read(to, size); }, &header_, &got);
        if (e != CaptureError::None) {
            *error = source_->Failed() ? "read error in the header" : DescribeError(e, header_, got);
            source_.reset();
            return false;
        }
        StartPass();
        return true;
    }

    bool OpenFile(const std::string& path, std::string* error)
    {
        std::FILE* file = std::fopen(path.c_str(), "rb");
        if (!file) {
            *error = "cannot read " + path;
            return false;
        }
        return Open(std::make_unique<FileSource>(file), error);
    }

    const CaptureHeader& Header() const { return header_; }

    // The next packet record; false at the end of the records: a closing
    // record, the end of the file, or a read error (ReadFailed()).
    bool Next(CaptureRecord* record)
    {
        while (!done_) {
            if (end_ - begin_ < size_t(kCaptureRecordSize) && !Fill())
                break;
            const uint8_t* at = buffer_.data() + begin_;
            begin_ += kCaptureRecordSize;
            if (GetLe(at, 8) != kControlRecordOffset) {
                DecodeCaptureRecord(at, record);
                ++packets_;
                return true;
            }
            if (at[kCloseKind] == kControlClosing) {
                CaptureClosing c;
                DecodeCaptureClosing(at, &c);
                closing_ = c;
                done_ = true;
                trailingBytes_ = end_ - begin_;
                uint8_t rest[4096];
                size_t n;
                while ((n = source_->Read(rest, sizeof rest)) > 0)
                    trailingBytes_ += n;
                break;
            }
            ++otherControl_; // a kind of a later minor
        }
        done_ = true;
        return false;
    }

    // Back to the first record, for another pass.
    bool Rewind()
    {
        if (!source_ || !source_->Seek(header_.headerSize))
            return false;
        StartPass();
        return true;
    }

    uint64_t Packets() const { return packets_; }           // packet records read in this pass
    size_t TornBytes() const { return tornBytes_; }         // of an incomplete last record, ignored
    const std::optional<CaptureClosing>& Closing() const { return closing_; }
    uint64_t TrailingBytes() const { return trailingBytes_; } // after the closing record, ignored
    uint64_t OtherControlRecords() const { return otherControl_; }
    bool ReadFailed() const { return source_ && source_->Failed(); }
    size_t BufferBytes() const { return buffer_.size(); }

private:
    void StartPass()
    {
        begin_ = end_ = 0;
        done_ = false;
        packets_ = 0;
        tornBytes_ = 0;
        trailingBytes_ = 0;
        otherControl_ = 0;
        closing_.reset();
    }

    // Moves what is left to the front and reads on; false when less than a
    // record is left at the end.
    bool Fill()
    {
        const size_t left = end_ - begin_;
        std::copy(buffer_.begin() + long(begin_), buffer_.begin() + long(end_), buffer_.begin());
        begin_ = 0;
        end_ = left;
        while (end_ < buffer_.size()) {
            const size_t n = source_->Read(buffer_.data() + end_, buffer_.size() - end_);
            if (n == 0)
                break;
            end_ += n;
        }
        if (end_ < size_t(kCaptureRecordSize)) {
            tornBytes_ = end_;
            return false;
        }
        return true;
    }

    std::unique_ptr<ByteSource> source_;
    CaptureHeader header_;
    std::vector<uint8_t> buffer_;
    size_t begin_ = 0, end_ = 0;
    bool done_ = true;
    uint64_t packets_ = 0;
    size_t tornBytes_ = 0;
    uint64_t trailingBytes_ = 0;
    uint64_t otherControl_ = 0;
    std::optional<CaptureClosing> closing_;
};

// A whole capture in memory: for tests and small files only.
struct Capture {
    CaptureHeader header;
    std::vector<CaptureRecord> records;
    size_t tornBytes = 0; // bytes of an incomplete last record, ignored
    std::optional<CaptureClosing> closing;
};

// The file's bytes as a capture. Returns false with a message on a bad header.
inline bool ParseCapture(const std::string& bytes, Capture* out, std::string* error)
{
    out->records.clear();
    out->tornBytes = 0;
    out->closing.reset();
    CaptureReader reader;
    if (!reader.Open(std::make_unique<MemorySource>(bytes), error)) {
        out->header = reader.Header();
        return false;
    }
    out->header = reader.Header();
    CaptureRecord r;
    while (reader.Next(&r))
        out->records.push_back(r);
    out->tornBytes = reader.TornBytes();
    out->closing = reader.Closing();
    return true;
}

// The capture as a file of its header's version (1.0: the 64-byte header).
inline std::string EncodeCapture(const Capture& c)
{
    const size_t head = c.header.minor == 0 ? kCaptureHeaderSize10 : c.header.headerSize;
    std::string bytes(head + (c.records.size() + (c.closing ? 1 : 0)) * kCaptureRecordSize, '\0');
    uint8_t* data = reinterpret_cast<uint8_t*>(bytes.data());
    EncodeCaptureHeader(c.header, data, int(head));
    for (size_t i = 0; i < c.records.size(); ++i)
        EncodeCaptureRecord(c.records[i], data + head + i * kCaptureRecordSize);
    if (c.closing)
        EncodeCaptureClosing(*c.closing, data + head + c.records.size() * kCaptureRecordSize);
    return bytes;
}

} // namespace capture

#endif
