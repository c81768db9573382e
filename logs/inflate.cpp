/*
 * Inflates one zlib-wrapped buffer into a buffer of its declared size, reusing one State across
 * calls. inflate() first tries libdeflate, where built and allocated, on the whole buffer: an
 * exact fill returns with no problem and a short fill names the shortfall. Any other libdeflate
 * result falls through to inflateStreaming(), which reuses the shared z_stream for one Z_FINISH
 * pass, so the bytes before damage stay in `out`. Every Result carries the bytes written, even
 * when it names a problem.
 */
#include "logs/inflate.h"

#include <zlib.h>

#include <algorithm>
#include <climits>

#if defined(TF_HAVE_LIBDEFLATE)
#include <libdeflate.h>
#endif

namespace logs {

struct Inflater::State {
    z_stream zlib{};
    bool zlibReady = false;
#if defined(TF_HAVE_LIBDEFLATE)
    libdeflate_decompressor* libdeflate = libdeflate_alloc_decompressor();
#endif
};

// A failed inflateInit leaves zlibReady false, and inflateStreaming() then answers with a problem
// without touching the stream.
Inflater::Inflater() : state_(new State) { state_->zlibReady = inflateInit(&state_->zlib) == Z_OK; }

Inflater::~Inflater() {
    if (state_->zlibReady) inflateEnd(&state_->zlib);
#if defined(TF_HAVE_LIBDEFLATE)
    if (state_->libdeflate) libdeflate_free_decompressor(state_->libdeflate);
#endif
    delete state_;
}

Inflater::Result Inflater::inflate(const char* in, std::size_t inSize, char* out, std::size_t outSize) {
#if defined(TF_HAVE_LIBDEFLATE)
    if (state_->libdeflate) {
        std::size_t got = 0;
        const libdeflate_result result =
            libdeflate_zlib_decompress_ex(state_->libdeflate, in, inSize, out, outSize, nullptr, &got);
        if (result == LIBDEFLATE_SUCCESS && got == outSize) return {got, {}};
        if (result == LIBDEFLATE_SUCCESS) {
            return {got, "it holds " + std::to_string(got) + " bytes, not the " + std::to_string(outSize) +
                             " it declares"};
        }
    }
#endif
    return inflateStreaming(in, inSize, out, outSize);
}

Inflater::Result Inflater::inflateStreaming(const char* in, std::size_t inSize, char* out, std::size_t outSize) {
    z_stream& stream = state_->zlib;
    // z_stream counts in uInt, so larger sizes would be cut short by the casts below.
    if (!state_->zlibReady || inSize > UINT_MAX || outSize > UINT_MAX) return {0, "zlib cannot inflate it"};
    // Reset before each buffer so nothing an earlier buffer left in the stream carries over.
    inflateReset(&stream);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in));
    stream.avail_in = static_cast<uInt>(inSize);
    stream.next_out = reinterpret_cast<Bytef*>(out);
    stream.avail_out = static_cast<uInt>(outSize);
    const int status = ::inflate(&stream, Z_FINISH);
    const std::size_t got = outSize - stream.avail_out;
    if (status == Z_STREAM_END && got == outSize) return {got, {}};
    if (status == Z_STREAM_END) {
        return {got, "it holds " + std::to_string(got) + " bytes, not the " + std::to_string(outSize) + " it declares"};
    }
    // A full output with the stream unfinished means the data runs on past the declared size.
    if (status == Z_BUF_ERROR && stream.avail_out == 0) return {got, "it holds more than the " + std::to_string(outSize) + " bytes it declares"};
    if (status == Z_BUF_ERROR) return {got, "its compressed data is cut short"};
    return {got, std::string("its compressed data is damaged (") + (stream.msg ? stream.msg : "zlib error") + ")"};
}

}  // namespace logs
