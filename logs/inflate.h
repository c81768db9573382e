// Inflating BLF containers (zlib data of a declared size). libdeflate, where
// the build has it, inflates a whole container at once, about twice as fast as
// zlib; zlib's streaming inflate serves where libdeflate is missing (the
// Windows build) and for damaged or cut containers, of which it keeps every
// byte before the damage (libdeflate keeps none).
#pragma once

#include <cstddef>
#include <string>

namespace logs {

class Inflater {
public:
    Inflater();
    ~Inflater();
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    struct Result {
        std::size_t size = 0;  // bytes written to `out`
        std::string problem;   // empty when the data was whole and filled `out` exactly
    };

    // The zlib data `in` inflated into `out`, at most `outSize` bytes.
    Result inflate(const char* in, std::size_t inSize, char* out, std::size_t outSize);

private:
    Result inflateStreaming(const char* in, std::size_t inSize, char* out, std::size_t outSize);

    struct State;
    State* state_;
};

}  // namespace logs
