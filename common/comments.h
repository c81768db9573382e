// Comments, the same in DBC and NCF files: "//" up to the end of the line and
// "/*" up to the first "*/". A comment left open runs silently to the end of
// the input.
//
// Both lexers count columns as the distance from the byte of column 1 of the
// current line (`lineStart`). Each function takes the position of the opening
// '/' and returns the position after the comment, keeping `line` and
// `lineStart` up to date.
#pragma once

#include <cstdint>
#include <cstring>

namespace common {

// Up to the line feed, which the caller counts. A line comment takes no
// column, which shows only when it ends the input.
inline const char* skipLineComment(const char* p, const char* end, const char*& lineStart) {
    const void* lf = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    const char* const stop = lf ? static_cast<const char*>(lf) : end;
    lineStart += stop - p;
    return stop;
}

// Every byte of a block comment takes a column; a line feed starts a line.
inline const char* skipBlockComment(const char* p, const char* end, std::uint64_t& line, const char*& lineStart) {
    for (p += 2; p < end; ++p) {
        if (*p == '*' && p[1] == '/') return p + 2;
        if (*p == '\n') {
            ++line;
            lineStart = p + 1;
        }
    }
    return p;
}

}  // namespace common
