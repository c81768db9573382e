#include "logs/window.h"

#include <algorithm>
#include <cstring>

namespace logs {

std::size_t ByteWindow::want(std::size_t count) {
    count = std::min(count, capacity());
    if (available() >= count || ended_) return available();
    // The unused bytes to the front, then reads into the room after them.
    if (begin_ > 0) {
        std::memmove(bytes(), bytes() + begin_, available());
        end_ -= begin_;
        begin_ = 0;
    }
    while (end_ < count) {
        const std::size_t got = source_.read(bytes() + end_, capacity() - end_);
        if (got == 0) {
            ended_ = true;
            break;
        }
        end_ += got;
    }
    std::memset(bytes() + end_, 0, kPadding);
    return available();
}

}  // namespace logs
