// Readers of recorded CAN logs: Vector BLF and ASC, candump and PEAK TRC,
// the text formats also gzip-compressed. A reader fills a FrameBatch chunk by
// chunk, so memory stays bounded whatever the size of the log. Bad input is
// never an exception: every problem is a Diagnostic in the batch being
// filled, and reading goes on; a log cut short gives every frame before the
// cut and says where it is.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "logs/frames.h"
#include "logs/source.h"

namespace logs {

enum class Format { Blf, Asc, Candump, Trc };

std::string_view formatName(Format format);
std::optional<Format> formatNamed(std::string_view name);

// The format the first bytes of a log (inflated when it is gzip data) show,
// if any: BLF's signature, ASC's header words, a TRC comment line, or a
// candump line of either form.
std::optional<Format> detectFormat(std::string_view head);

struct ReadOptions {
    // Stop at the first problem: read() then returns with that diagnostic
    // and reads nothing more.
    bool stopAtFirstProblem = false;
};

class LogReader {
public:
    // At most this many diagnostics are kept over the whole log; the one after
    // them says that further problems are not reported (a few MB of hostile
    // input could cost millions of reports).
    static constexpr std::size_t kMaxDiagnostics = 10000;

    virtual ~LogReader() = default;
    LogReader(const LogReader&) = delete;
    LogReader& operator=(const LogReader&) = delete;

    // Appends frames to `batch` until it holds `maxFrames` (at least 1) or the
    // log has ended, with what was reported meanwhile. Returns false once the
    // log has ended: nothing more will come.
    bool read(FrameBatch& batch, std::size_t maxFrames);

    // Names of the channels numbered by the `channel` column, where the log
    // names them instead of numbering them (candump's interfaces); they grow
    // as the log goes on, and earlier numbers keep their names.
    const std::vector<std::string>& channelNames() const { return channelNames_; }

    Format format() const { return format_; }

protected:
    LogReader(Format format, std::unique_ptr<ByteSource> source, ReadOptions options)
        : format_(format), source_(std::move(source)), options_(options) {}

    // Reads on into batch() until it holds `maxFrames` or the log ends, or
    // stopped() says to stop; returns false when the log has ended.
    virtual bool fill(std::size_t maxFrames) = 0;

    FrameBatch& batch() { return *batch_; }
    ByteSource& source() { return *source_; }
    void report(std::uint64_t line, std::uint64_t column, std::uint64_t offset, std::string message);
    bool stopped() const { return stopped_; }
    // A frame to the batch; a frame that is CAN FD and over 64 bytes, or not
    // and over 8, never comes here (the formats cannot hold one).
    void add(const Frame& frame) { batch_->append(frame); }
    void skipOne() { ++batch_->skipped; }

    std::vector<std::string> channelNames_;

private:
    Format format_;
    std::unique_ptr<ByteSource> source_;
    ReadOptions options_;
    FrameBatch* batch_ = nullptr;
    std::size_t reported_ = 0;
    bool stopped_ = false;
    bool ended_ = false;
};

// A reader of `source` in `format`, or, without one, in the format its first
// bytes show; null when they show none. gzip data is inflated first.
std::unique_ptr<LogReader> openLog(std::unique_ptr<ByteSource> source, std::optional<Format> format,
                                   ReadOptions options = {});

}  // namespace logs
