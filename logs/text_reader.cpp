#include "logs/text_reader.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "logs/fields.h"

namespace logs {

namespace {

static_assert(ByteWindow::kPadding >= fields::kReadAhead, "the window holds what scans look at past a line");

// The last '\n' of [begin, end), or null.
const char* lastLineFeed(const char* begin, const char* end) {
    while (end > begin) {
        if (*--end == '\n') return end;
    }
    return nullptr;
}

}  // namespace

TextLogReader::TextLogReader(Format format, std::unique_ptr<ByteSource> source, ReadOptions options)
    : LogReader(format, std::move(source), options), window_(this->source(), kWindow) {}

const char* TextLogReader::lineEnd() const {
    const char* end = static_cast<const char*>(std::memchr(lineStart_, '\n', static_cast<std::size_t>(complete_ - lineStart_)));
    return end > lineStart_ && end[-1] == '\r' ? end - 1 : end;
}

// The whole lines in the window, one after the other. A line is found by its
// parser, which leaves off at its end when it has read a frame (no search
// for the line end of its own).
void TextLogReader::readLines(std::size_t maxFrames) {
    while (next_ < complete_ && batch().size() < maxFrames && !stopped()) {
        const char* begin = next_;
        ++line_;
        lineStart_ = begin;
        parsedTo_ = begin;
        // A byte order mark, which editors on Windows write, is no part of the text.
        if (line_ == 1 && complete_ - begin >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0) begin += 3;
        readLine(begin);
        const char* stop = parsedTo_;
        if (*stop == '\r' && stop[1] == '\n') ++stop;
        if (*stop != '\n') stop = static_cast<const char*>(std::memchr(stop, '\n', static_cast<std::size_t>(complete_ - stop)));
        next_ = stop + 1;
    }
}

bool TextLogReader::fill(std::size_t maxFrames) {
    for (;;) {
        readLines(maxFrames);
        if (batch().size() >= maxFrames || stopped()) return true;
        if (!refill(maxFrames)) return false;
    }
}

// More of the text into the window, up to its last whole line. False at the
// end of the text.
bool TextLogReader::refill(std::size_t maxFrames) {
    if (next_) window_.skip(static_cast<std::size_t>(next_ - window_.data()));
    for (;;) {
        const std::size_t available = window_.available();
        if (window_.ended()) {
            const std::string& problem = window_.source().problem();
            // A last line cut off by damage to the text (a gzip file cut
            // short) is not read: what it holds is not what was written.
            if (available == 0 || !problem.empty()) {
                if (!problem.empty()) report(line_ + 1, 1, 0, problem);
                window_.skipAll();
                return false;
            }
            readLastLine();
            continue;
        }
        if (available == window_.capacity()) {
            if (!skippingLongLine_) report(line_ + 1, 1, 0, "A line longer than 1 MiB; skipped");
            skippingLongLine_ = true;
            window_.skipAll();
            continue;
        }
        window_.want(available + 1);
        reserve(maxFrames);
        const char* const data = window_.data();
        const char* const last = lastLineFeed(data + available, data + window_.available());
        if (!last) continue;
        next_ = data;
        complete_ = last + 1;
        if (skippingLongLine_) {
            // The rest of the long line ends at the window's first '\n'.
            next_ = static_cast<const char*>(std::memchr(data, '\n', window_.available())) + 1;
            ++line_;
            skippingLongLine_ = false;
        }
        return true;
    }
}

// The last line has no line end: it gets one, which the scans stop at, and
// the bytes after it that scans may look at.
void TextLogReader::readLastLine() {
    const std::size_t available = window_.available();
    lastLine_.assign(window_.data(), available);
    lastLine_ += '\n';
    lastLine_.append(fields::kReadAhead, '\0');
    window_.skipAll();
    next_ = lastLine_.data();
    complete_ = next_ + available + 1;
    if (skippingLongLine_) {
        ++line_;
        skippingLongLine_ = false;
        next_ = complete_;
    }
    readLines(static_cast<std::size_t>(-1));
    next_ = complete_ = nullptr;
}

// Room in the batch for the frames the rest of the text holds, at the rate of
// frames per byte so far, so that the columns do not move as they grow.
void TextLogReader::reserve(std::size_t maxFrames) {
    const std::uint64_t size = source().size();
    const std::uint64_t read = window_.offset();
    if (size <= read || read == 0 || frames_ == 0) return;
    const double rate = static_cast<double>(frames_) / static_cast<double>(read);
    const double more = static_cast<double>(size - read) * rate * 1.1 + 64;
    const double wanted = std::min(static_cast<double>(batch().size()) + more, static_cast<double>(maxFrames));
    batch().reserve(static_cast<std::size_t>(wanted));
}

}  // namespace logs
