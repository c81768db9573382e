// What the text formats share: the log cut into lines, a window of the input
// at a time, problems placed at a line and column, and room for the frames to
// come.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "logs/reader.h"
#include "logs/window.h"

namespace logs {

class TextLogReader : public LogReader {
public:
    // The window onto the text: also the longest line read. A longer line is
    // skipped with a diagnostic (real lines have a few hundred bytes).
    static constexpr std::size_t kWindow = std::size_t{1} << 20;

protected:
    TextLogReader(Format format, std::unique_ptr<ByteSource> source, ReadOptions options);

    bool fill(std::size_t maxFrames) final;

    // One line, `begin` at its first byte. The line ends with '\n' (maybe
    // '\r' first), which no scan of a field passes; fields::kReadAhead bytes
    // after it can be read.
    virtual void readLine(const char* begin) = 0;

    // A frame of the line, which was read up to `stop`: the rest of the line
    // is looked at from there.
    void add(const Frame& frame, const char* stop) {
        LogReader::add(frame);
        parsedTo_ = stop;
        ++frames_;
    }

    // The end of the line being read: its '\n', or the '\r' before it.
    const char* lineEnd() const;

    // A problem at `position` of the line being read.
    void reportAt(const char* position, std::string message) {
        report(line_, static_cast<std::uint64_t>(position - lineStart_) + 1, 0, std::move(message));
    }

private:
    void readLines(std::size_t maxFrames);
    bool refill(std::size_t maxFrames);
    void readLastLine();
    void reserve(std::size_t maxFrames);

    ByteWindow window_;
    const char* next_ = nullptr;      // the next line, in the window
    const char* complete_ = nullptr;  // one past the window's last '\n': the lines before it are whole
    const char* lineStart_ = nullptr;
    const char* parsedTo_ = nullptr;  // where the last line's frame ended
    std::uint64_t line_ = 0;
    std::uint64_t frames_ = 0;
    std::string lastLine_;  // a last line without a line end, given one
    bool skippingLongLine_ = false;
};

}  // namespace logs
