/*
 * Turns a frame's signal formats into bit fields and decodes single frames, matrices of rows and
 * logs with them. Layout::build checks the frame length and each format, makes one Field per
 * signal (byte offset, shift, mask and ninth-byte spill), numbers the signals that serve as
 * multiplexers and orders all signals so that a multiplexer precedes those under it. decodeFrame,
 * decodeColumns and decodeTable walk that order, the latter two over blocks of kBlock rows fetched
 * by RowGather. For logs, FrameTable maps frame ids to message numbers, classifyFrames counts each
 * message's rows and orderFrames groups the row indices by message.
 */
#include "busdb/native/layout.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace busdb::codec {

namespace {

// Sets the low n bits; 64 or more gives all ones, since shifting a 64-bit one by 64 is undefined.
// For example lowBits(3) is 0b111.
std::uint64_t lowBits(std::int64_t n) { return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1; }

// Writes the 8 bytes of w with the least significant first.
void storeLittle64(std::uint8_t* p, std::uint64_t w) {
    for (int i = 0; i < 8; ++i, w >>= 8) p[i] = static_cast<std::uint8_t>(w);
}

// Writes the 8 bytes of w with the most significant first, at p[0].
void storeBig64(std::uint8_t* p, std::uint64_t w) {
    for (int i = 7; i >= 0; --i, w >>= 8) p[i] = static_cast<std::uint8_t>(w);
}

// Returns an empty string when the format is usable, else the reason. index is the signal's own
// place, so it cannot name itself as multiplexer, and a negative multiplexer means it has none.
// Start bits past the frame pass here and are handled by makeField.
std::string checkFormat(const SignalFormat& format, std::size_t index, std::size_t count) {
    const std::string length = std::to_string(format.length);
    if (format.length < 1 || format.length > 64) return "length " + length + " is not between 1 and 64 bits";
    if (format.kind == ValueKind::Float32 && format.length != 32)
        return "a single-precision float needs 32 bits, not " + length;
    if (format.kind == ValueKind::Float64 && format.length != 64)
        return "a double-precision float needs 64 bits, not " + length;
    if (format.start < 0) return "start bit " + std::to_string(format.start) + " is negative";
    if (format.multiplexer >= 0 && (static_cast<std::uint64_t>(format.multiplexer) >= count ||
                                    static_cast<std::uint64_t>(format.multiplexer) == index))
        return "its multiplexer is not another signal of the frame";
    return {};
}

}  // namespace

Field makeField(const SignalFormat& format, std::size_t frame_bytes) {
    Field f;
    f.big_endian = format.big_endian;
    // Only signed kinds get a sign bit, the field's top bit, which extraction uses to sign-extend.
    f.sign_bit = format.kind == ValueKind::Signed ? std::uint64_t{1} << (format.length - 1) : 0;
    const auto frame_bits = static_cast<std::int64_t>(8 * frame_bytes);
    // A start bit beyond the frame (little endian: the LSB; big endian: the
    // MSB, in the same byte) leaves the field wholly outside: it reads as
    // zero. Checked first, so that no later sum can overflow.
    if (format.start >= frame_bits) return f;
    // Little endian: byte offset and shift of the LSB, with the bits past the frame's end dropped
    // from the mask. For a 1-byte frame, start 4 and length 8 give offset 0, shift 4 and inside 4,
    // so mask 0xF.
    if (!format.big_endian) {
        const std::int64_t lsb = format.start;
        const std::int64_t inside = std::min<std::int64_t>(format.length, frame_bits - lsb);
        f.offset = static_cast<std::uint32_t>(lsb / 8);
        f.shift = static_cast<std::uint8_t>(lsb % 8);
        // A field whose shifted top passes bit 63 of the 8-byte word spills into a ninth byte:
        // start 5 with length 62 gives shift 5, and 5 + 62 > 64.
        f.ninth = f.shift + inside > 64 ? 1 : 0;
        f.mask = lowBits(inside);
        return f;
    }
    // Big endian: number the bits so that they run on from a byte's bit 0 to
    // the next byte's bit 7; the value then occupies msb..lsb in that order.
    const std::int64_t msb = 8 * (format.start / 8) + 7 - format.start % 8;
    const std::int64_t lsb = msb + format.length - 1;
    // Here the bits past the frame are the value's least significant ones, so they are cleared
    // from the low end of the mask: with a 2-byte frame, start 7 and length 24 give msb 0, lsb 23,
    // outside 8 and mask 0xFFFF00.
    const std::int64_t outside = std::max<std::int64_t>(0, lsb - (frame_bits - 1));
    f.offset = static_cast<std::uint32_t>(msb / 8);
    const std::int64_t pos = lsb - 8 * (msb / 8);  // 0..70 within the window
    // A field ending within the 8 bytes of its window is shifted down by 63 - pos; past that the
    // shift stays zero and ninth counts the bits taken from the top of byte 8. Start 7, length 16:
    // pos 15, shift 48; start 0, length 64: msb 7, pos 70, ninth 7.
    if (pos <= 63) {
        f.shift = static_cast<std::uint8_t>(63 - pos);
    } else {
        f.ninth = static_cast<std::uint8_t>(pos - 63);
    }
    f.mask = lowBits(format.length) & ~lowBits(outside);
    return f;
}

// ORs the value into the frame, so the field's bits must be zero beforehand; masking first keeps
// bits outside the field, and outside the frame, unwritten. The 8 bytes from the offset are read
// and rewritten, and a ninth one when ninth is set.
void insertBits(std::uint8_t* frame, const Field& f, std::uint64_t value) {
    std::uint8_t* p = frame + f.offset;
    value &= f.mask;
    if (!f.big_endian) {
        storeLittle64(p, loadLittle64(p) | (value << f.shift));
        // A little-endian ninth implies a shift of at least 1, so 64 - shift stays below 64 and
        // the shift is defined; this writes the value bits that left the top of the word.
        if (f.ninth) p[8] = static_cast<std::uint8_t>(p[8] | (value >> (64 - f.shift)));
    } else if (f.ninth) {
        // The value's top bits fill the 8-byte word down to its last bit, and its low ninth bits
        // land in the top of byte 8.
        storeBig64(p, loadBig64(p) | (value >> f.ninth));
        p[8] = static_cast<std::uint8_t>(p[8] | (value << (8 - f.ninth)));
    } else {
        storeBig64(p, loadBig64(p) | (value << f.shift));
    }
}

// The frame length and each format are checked before any member is set; error.signal is -1 for
// the frame length, else the index of the first bad format.
bool Layout::build(std::int64_t frame_bytes, std::vector<SignalFormat> formats, LayoutError& error) {
    if (frame_bytes < 0 || frame_bytes > static_cast<std::int64_t>(kMaxFrameBytes)) {
        error = {-1, "a length of " + std::to_string(frame_bytes) + " bytes is not between 0 and 64"};
        return false;
    }
    for (std::size_t i = 0; i < formats.size(); ++i) {
        std::string fault = checkFormat(formats[i], i, formats.size());
        if (!fault.empty()) {
            error = {static_cast<int>(i), std::move(fault)};
            return false;
        }
        // Sorted so that selects can binary-search them.
        std::sort(formats[i].selectors.begin(), formats[i].selectors.end());
    }
    frame_bytes_ = static_cast<std::size_t>(frame_bytes);
    formats_ = std::move(formats);
    fields_ = fieldsFor(frame_bytes);
    // Each signal that another names as multiplexer gets the next slot number, in order of first
    // mention: signals 0 and 2 under 3 and signal 4 under 1 give slots_[3] = 0 and slots_[1] = 1,
    // the others -1. decodeColumns keeps one block of values per slot.
    slots_.assign(formats_.size(), -1);
    std::int32_t next = 0;
    for (const SignalFormat& s : formats_)
        if (s.multiplexer >= 0 && slots_[s.multiplexer] < 0) slots_[s.multiplexer] = next++;
    return orderByMultiplexer(error);
}

// Depth-first: a signal comes after the chain of multiplexers above it. A
// chain longer than the signal count is a cycle.
bool Layout::orderByMultiplexer(LayoutError& error) {
    // Walks from each signal up its multiplexers until a placed one or one with none, then places
    // that chain top first. With signal 0 under 2, 2 under 1 and 1 under none, the chain from i =
    // 0 is 0, 2, 1 and the order becomes 1, 2, 0.
    std::vector<std::uint8_t> placed(formats_.size(), 0);
    order_.clear();
    std::vector<std::uint32_t> chain;
    for (std::size_t i = 0; i < formats_.size(); ++i) {
        chain.clear();
        for (auto j = static_cast<std::int64_t>(i); j >= 0 && !placed[j]; j = formats_[j].multiplexer) {
            if (chain.size() == formats_.size()) {
                error = {static_cast<int>(i), "its multiplexers select each other in a cycle"};
                return false;
            }
            chain.push_back(static_cast<std::uint32_t>(j));
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            if (placed[*it]) continue;
            placed[*it] = 1;
            order_.push_back(*it);
        }
    }
    return true;
}

// Fields for rows of `bytes` bytes, capped at the layout's frame length: with an 8-byte frame and
// 4-byte rows, bits past byte 4 fall outside each mask and read as zero.
std::vector<Field> Layout::fieldsFor(std::size_t bytes) const {
    std::vector<Field> fields;
    fields.reserve(formats_.size());
    for (const SignalFormat& s : formats_) fields.push_back(makeField(s, std::min(bytes, frame_bytes_)));
    return fields;
}

// How far past a row's start extraction may read: 8 bytes from each field's offset, one more for a
// ninth byte, and never less than 8; offset 5 with a ninth byte needs 14.
std::size_t Layout::readExtent(const std::vector<Field>& fields) {
    std::size_t extent = 8;
    for (const Field& f : fields) extent = std::max<std::size_t>(extent, f.offset + 8 + (f.ninth ? 1 : 0));
    return extent;
}

// Relies on the selectors being sorted, which build does.
bool Layout::selects(std::size_t i, std::uint64_t multiplexer_bits) const {
    const std::vector<std::uint64_t>& s = formats_[i].selectors;
    return std::binary_search(s.begin(), s.end(), multiplexer_bits);
}

// Walking order_ writes bits[m] and selected[m] of a multiplexer before any signal under it reads
// them; a signal with no multiplexer is always selected.
void Layout::decodeFrame(const std::uint8_t* frame, std::uint64_t* bits, bool* selected) const {
    for (std::uint32_t i : order_) {
        bits[i] = signExtend(extractBits(frame, fields_[i]), fields_[i]);
        const std::int64_t m = formats_[i].multiplexer;
        selected[i] = m < 0 || (selected[m] && selects(i, bits[m]));
    }
}

// ---------------------------------------------------------------------------
// Column decoding. Rows are taken in blocks; within a block each signal is a
// tight loop over the rows (one load, shift and mask per row), then one loop
// that converts and writes its column.

namespace {

// Rows per block; every per-block buffer below is sized by it.
constexpr std::size_t kBlock = 256;

// The reverse of insertBits: load 8 bytes at the offset, bring the field down to bit 0 and add the
// ninth byte's bits where it spills over. Both choices are template arguments, so the row loop has
// no branch on them.
template <bool BigEndian, bool Ninth>
void extractBlock(const std::uint8_t* const* rows, std::size_t n, const Field& f, std::uint64_t* out) {
    for (std::size_t r = 0; r < n; ++r) {
        const std::uint8_t* p = rows[r] + f.offset;
        std::uint64_t v;
        if constexpr (!BigEndian) {
            v = loadLittle64(p) >> f.shift;
            if constexpr (Ninth) v |= std::uint64_t{p[8]} << (64 - f.shift);
        } else if constexpr (Ninth) {
            v = (loadBig64(p) << f.ninth) | (p[8] >> (8 - f.ninth));
        } else {
            v = loadBig64(p) >> f.shift;
        }
        // Masks, then sign-extends; sign_bit is 0 for other kinds, leaving them unchanged. Signed
        // length 4 with raw 0b1010: (10 ^ 8) - 8 = -6 in two's complement.
        out[r] = ((v & f.mask) ^ f.sign_bit) - f.sign_bit;
    }
}

// Picks one of the four loops once per signal and block.
void extractBlock(const std::uint8_t* const* rows, std::size_t n, const Field& f, std::uint64_t* out) {
    if (!f.big_endian) {
        f.ninth ? extractBlock<false, true>(rows, n, f, out) : extractBlock<false, false>(rows, n, f, out);
    } else {
        f.ninth ? extractBlock<true, true>(rows, n, f, out) : extractBlock<true, false>(rows, n, f, out);
    }
}

// A null `selected` means every row; rows not selected get `unselected`.
template <typename T, typename Convert>
void writeBlock(T* out, const std::uint64_t* bits, const std::uint8_t* selected, std::size_t n, T unselected,
                Convert convert) {
    if (!selected) {
        for (std::size_t r = 0; r < n; ++r) out[r] = convert(bits[r]);
        return;
    }
    for (std::size_t r = 0; r < n; ++r) out[r] = selected[r] ? convert(bits[r]) : unselected;
}

// Reinterprets the low 32 bits as a float; memcpy copies the representation without an aliasing
// cast.
float asFloat(std::uint64_t bits) {
    const auto narrow = static_cast<std::uint32_t>(bits);
    float v;
    std::memcpy(&v, &narrow, sizeof v);
    return v;
}

double asDouble(std::uint64_t bits) {
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// Writes value * scale + offset as a double for selected rows and NaN for the others; Signed
// reinterprets the sign-extended bits first.
void writeScaled(ValueKind kind, double* out, const std::uint64_t* bits, const std::uint8_t* selected,
                 std::size_t n, double scale, double offset) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    switch (kind) {
        case ValueKind::Unsigned:
            writeBlock(out, bits, selected, n, nan,
                       [=](std::uint64_t b) { return static_cast<double>(b) * scale + offset; });
            break;
        case ValueKind::Signed:
            writeBlock(out, bits, selected, n, nan,
                       [=](std::uint64_t b) { return static_cast<double>(static_cast<std::int64_t>(b)) * scale + offset; });
            break;
        case ValueKind::Float32:
            writeBlock(out, bits, selected, n, nan,
                       [=](std::uint64_t b) { return static_cast<double>(asFloat(b)) * scale + offset; });
            break;
        case ValueKind::Float64:
            writeBlock(out, bits, selected, n, nan, [=](std::uint64_t b) { return asDouble(b) * scale + offset; });
            break;
    }
}

// Writes each kind in its own width, 4 bytes for Float32 and 8 otherwise, with 0 for unselected
// rows; the caller offsets `out` by that width.
void writeRaw(ValueKind kind, void* out, const std::uint64_t* bits, const std::uint8_t* selected, std::size_t n) {
    switch (kind) {
        case ValueKind::Unsigned:
            writeBlock(static_cast<std::uint64_t*>(out), bits, selected, n, std::uint64_t{0},
                       [](std::uint64_t b) { return b; });
            break;
        case ValueKind::Signed:
            writeBlock(static_cast<std::int64_t*>(out), bits, selected, n, std::int64_t{0},
                       [](std::uint64_t b) { return static_cast<std::int64_t>(b); });
            break;
        case ValueKind::Float32:
            writeBlock(static_cast<float*>(out), bits, selected, n, 0.0f, asFloat);
            break;
        case ValueKind::Float64:
            writeBlock(static_cast<double*>(out), bits, selected, n, 0.0, asDouble);
            break;
    }
}

// Which rows select signal i: its multiplexer is selected itself (`above`,
// null when always) and holds one of the signal's selector values.
void selectBlock(const Layout& layout, std::size_t i, const std::uint64_t* mux, const std::uint8_t* above,
                 std::size_t n, std::uint8_t* sel) {
    const std::vector<std::uint64_t>& selectors = layout.format(i).selectors;
    // With one selector, a plain comparison replaces the binary search of selects.
    if (selectors.size() == 1) {
        const std::uint64_t only = selectors[0];
        for (std::size_t r = 0; r < n; ++r) sel[r] = mux[r] == only;
    } else {
        for (std::size_t r = 0; r < n; ++r) sel[r] = layout.selects(i, mux[r]);
    }
    // ANDing with the parent's selection makes a nested signal selected only where every
    // multiplexer above it is.
    if (above)
        for (std::size_t r = 0; r < n; ++r) sel[r] = sel[r] & above[r];
}

// The block's row pointers: straight into the matrix where a row offers the
// whole read extent, else to a zero-padded copy of the row.
class RowGather {
public:
    // readable_ is the bytes from base to the last row's end: 3 rows, stride 10 and width 8 give
    // 28. Copies take at most kMaxFrameBytes of a row; the rest of the kPaddedFrameBytes scratch
    // row stays zero.
    RowGather(const RowSource& source, std::size_t extent)
        : source_(source),
          readable_(source.total_rows == 0 ? 0 : (source.total_rows - 1) * source.stride + source.width),
          extent_(extent),
          copy_bytes_(std::min(source.width, kMaxFrameBytes)),
          scratch_(kBlock * kPaddedFrameBytes) {}

    // False when a row index lies outside the matrix.
    bool gather(std::size_t first, std::size_t n, const std::uint8_t** rows) {
        for (std::size_t j = 0; j < n; ++j) {
            const std::int64_t index =
                source_.rows ? source_.rows[first + j] : static_cast<std::int64_t>(first + j);
            // Checked before any pointer into the matrix is formed.
            if (index < 0 || static_cast<std::size_t>(index) >= source_.total_rows) return false;
            const std::size_t start = static_cast<std::size_t>(index) * source_.stride;
            // A row is read in place only if its whole read extent lies inside the matrix; with
            // width 8 and extent 9 the last row is always copied, so reads stop at the matrix's
            // end.
            if (start + extent_ <= readable_) {
                rows[j] = source_.base + start;
                continue;
            }
            // The scratch rows are reused by every call, so a block's row pointers hold only until
            // the next gather.
            std::uint8_t* copy = scratch_.data() + j * kPaddedFrameBytes;
            std::memset(copy, 0, kPaddedFrameBytes);
            // Rows of no bytes may have no memory at all (a null base).
            if (copy_bytes_) std::memcpy(copy, source_.base + start, copy_bytes_);
            rows[j] = copy;
        }
        return true;
    }

private:
    const RowSource& source_;
    std::size_t readable_;
    std::size_t extent_;
    std::size_t copy_bytes_;
    std::vector<std::uint8_t> scratch_;
};

}  // namespace

bool decodeColumns(const Layout& layout, const RowSource& source, bool scaled, Column* columns) {
    const std::vector<Field> fields = layout.fieldsFor(source.width);
    RowGather gather(source, Layout::readExtent(fields));
    const std::size_t k = layout.size();
    const std::vector<std::int32_t>& slots = layout.multiplexerSlots();
    const auto multiplexers = static_cast<std::size_t>(
        std::count_if(slots.begin(), slots.end(), [](std::int32_t s) { return s >= 0; }));
    std::vector<std::uint64_t> bits(kBlock);
    // One block of values per multiplexer slot, since `bits` is overwritten by every signal.
    std::vector<std::uint64_t> multiplexer_bits(multiplexers * kBlock);
    std::vector<std::uint8_t> selected(k * kBlock);
    const std::uint8_t* rows[kBlock];

    for (std::size_t first = 0; first < source.count; first += kBlock) {
        const std::size_t n = std::min(kBlock, source.count - first);
        // A bad index ends decoding before this block writes anything; earlier blocks stay
        // written.
        if (!gather.gather(first, n, rows)) return false;
        for (std::uint32_t i : layout.order()) {
            extractBlock(rows, n, fields[i], bits.data());
            // Keeps a multiplexer's values for the signals under it, which come later in the
            // order.
            if (slots[i] >= 0) std::copy_n(bits.data(), n, multiplexer_bits.data() + slots[i] * kBlock);
            const SignalFormat& format = layout.format(i);
            std::uint8_t* sel = nullptr;
            if (format.multiplexer >= 0) {
                sel = selected.data() + i * kBlock;
                const std::uint64_t* mux = multiplexer_bits.data() + slots[format.multiplexer] * kBlock;
                // Only a multiplexer that is itself multiplexed has selection flags, and its flags
                // were written earlier in the order.
                const std::uint8_t* above = layout.format(format.multiplexer).multiplexer >= 0
                                                ? selected.data() + format.multiplexer * kBlock
                                                : nullptr;
                selectBlock(layout, i, mux, above, n, sel);
            }
            Column& c = columns[i];
            if (scaled) {
                writeScaled(format.kind, static_cast<double*>(c.data) + first, bits.data(), sel, n, c.scale, c.offset);
            } else {
                // Raw columns are addressed at first times the kind's width.
                const std::size_t width = format.kind == ValueKind::Float32 ? 4 : 8;
                writeRaw(format.kind, static_cast<std::uint8_t*>(c.data) + first * width, bits.data(), sel, n);
            }
            // 1 marks rows whose multiplexer does not select the signal; a signal without one gets
            // all 0.
            if (c.unselected)
                for (std::size_t r = 0; r < n; ++r) c.unselected[first + r] = sel ? !sel[r] : 0;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Tables: each column in its final type, with Arrow's validity.

std::size_t neededBytes(const SignalFormat& format) {
    // A big-endian start is the most significant bit; count on in the frame's bit order.
    const std::int64_t first =
        format.big_endian ? 8 * (format.start / 8) + 7 - format.start % 8 : format.start;
    // A bad length or a negative start yields 0, so no frame length counts as cutting the signal.
    if (format.length <= 0 || first < 0) return 0;
    constexpr std::size_t kBeyond = std::numeric_limits<std::size_t>::max();
    // A start near the largest number: its end is past any frame.
    if (first > std::numeric_limits<std::int64_t>::max() - format.length) return kBeyond;
    // The end bit rounded up to whole bytes: little endian start 12 and length 8 end at bit 20, 3
    // bytes; big endian start 7 and length 16 end at bit 16, 2 bytes.
    const std::int64_t end = first + format.length;
    const auto bytes = static_cast<std::uint64_t>(end / 8 + (end % 8 != 0));
    // Clamped where size_t is narrower than 64 bits.
    return bytes > kBeyond ? kBeyond : static_cast<std::size_t>(bytes);
}

namespace {

// Which rows of the block have signal i: its multiplexer selects it (and
// has a value itself), and the frame is not cut before its end. Returns
// false, writing nothing, where every row has it.
bool presentBlock(const Layout& layout, std::size_t i, const std::uint64_t* bits, const std::uint8_t* const* present,
                  const std::uint8_t* lengths, std::size_t needed, std::size_t n, std::uint8_t* out) {
    const std::int64_t m = layout.format(i).multiplexer;
    const std::size_t message = layout.frameBytes();
    bool cut = false;
    // A row is cut when its frame is shorter both than the message and than the bytes the signal
    // needs: with a message of 8 bytes and a need of 6, length 4 is cut and length 6 is not. A
    // frame of the message's full length is never cut.
    if (lengths)
        for (std::size_t r = 0; r < n; ++r) cut |= lengths[r] < message && lengths[r] < needed;
    if (m < 0 && !cut) return false;
    if (m >= 0) {
        const auto s = static_cast<std::size_t>(m);
        const std::uint8_t* above = present[s];  // null: the multiplexer is in every row
        // bits holds each signal's block at its own index, so the multiplexer's values are at s *
        // kBlock.
        selectBlock(layout, i, bits + s * kBlock, above, n, out);
    } else {
        std::fill_n(out, n, std::uint8_t{1});
    }
    if (cut)
        for (std::size_t r = 0; r < n; ++r) out[r] &= !(lengths[r] < message && lengths[r] < needed);
    return true;
}

template <ValueKind Kind>
double realOf(std::uint64_t b) {
    if constexpr (Kind == ValueKind::Unsigned) {
        return static_cast<double>(b);
    } else if constexpr (Kind == ValueKind::Signed) {
        return static_cast<double>(static_cast<std::int64_t>(b));
    } else if constexpr (Kind == ValueKind::Float32) {
        return static_cast<double>(asFloat(b));
    } else {
        return asDouble(b);
    }
}

// A column's values of the block's rows; 0 where `present` (null: every
// row) says a row has none.
template <typename T, typename Convert>
void writeValues(T* out, const std::uint64_t* bits, const std::uint8_t* present, std::size_t n, Convert convert) {
    if (!present) {
        for (std::size_t r = 0; r < n; ++r) out[r] = convert(bits[r]);
        return;
    }
    for (std::size_t r = 0; r < n; ++r) out[r] = present[r] ? convert(bits[r]) : T{0};
}

template <ValueKind Kind>
void writeReal(const TableColumn& c, double* out, const std::uint64_t* bits, const std::uint8_t* present,
               std::size_t n) {
    const double scale = c.scale;
    const double offset = c.offset;
    // cantools leaves a value alone where scale is 1 and offset 0 (so -0.0 stays).
    if (scale == 1.0 && offset == 0.0) {
        writeValues(out, bits, present, n, [](std::uint64_t b) { return realOf<Kind>(b); });
    } else {
        writeValues(out, bits, present, n, [=](std::uint64_t b) { return realOf<Kind>(b) * scale + offset; });
    }
}

void writeTableBlock(const TableColumn& c, const SignalFormat& format, const std::uint64_t* bits,
                     const std::uint8_t* present, std::size_t first, std::size_t n) {
    const ValueKind kind = format.kind;
    switch (c.kind) {
        case TableKind::Integer: {
            const std::uint64_t scale = c.integer_scale;
            const std::uint64_t offset = c.integer_offset;
            // Unsigned arithmetic wraps modulo 2^64; for sign-extended values that gives the same
            // bits as the signed product and sum.
            writeValues(static_cast<std::uint64_t*>(c.data) + first, bits, present, n,
                        [=](std::uint64_t b) { return b * scale + offset; });
            break;
        }
        case TableKind::Real: {
            double* out = static_cast<double*>(c.data) + first;
            switch (kind) {
                case ValueKind::Unsigned:
                    // Below 64 bits the value is a signed number too, which converts in one step.
                    if (format.length < 64) {
                        writeReal<ValueKind::Signed>(c, out, bits, present, n);
                    } else {
                        writeReal<ValueKind::Unsigned>(c, out, bits, present, n);
                    }
                    break;
                case ValueKind::Signed:
                    writeReal<ValueKind::Signed>(c, out, bits, present, n);
                    break;
                case ValueKind::Float32:
                    writeReal<ValueKind::Float32>(c, out, bits, present, n);
                    break;
                case ValueKind::Float64:
                    writeReal<ValueKind::Float64>(c, out, bits, present, n);
                    break;
            }
            break;
        }
        case TableKind::Code: {
            // The codes cover the signal's every raw value (busdb checks); a value outside them
            // reads 0.
            const std::int32_t* codes = c.codes;
            const std::uint64_t low = static_cast<std::uint64_t>(c.low);
            const std::size_t count = c.code_count;
            writeValues(static_cast<std::int32_t*>(c.data) + first, bits, present, n, [=](std::uint64_t b) {
                // b below low wraps to a huge number, so at < count rejects it too: with low -2
                // and 5 codes, raw -2 reads codes[0] and raw 3 reads 0.
                const std::uint64_t at = b - low;
                return at < count ? codes[at] : 0;
            });
            break;
        }
        case TableKind::Raw: {
            const std::size_t width = kind == ValueKind::Float32 ? 4 : 8;
            writeRaw(kind, static_cast<std::uint8_t*>(c.data) + first * width, bits, present, n);
            break;
        }
    }
}

// The block's bits of Arrow's validity (the block starts on a whole byte).
void writeValidity(TableColumn& c, const std::uint8_t* present, std::size_t first, std::size_t n) {
    // first is a multiple of kBlock, so first / 8 is the block's first byte.
    std::uint8_t* out = c.validity + first / 8;
    if (!present) {
        // Whole bytes of ones, including the bits past n in the last byte.
        std::fill_n(out, (n + 7) / 8, std::uint8_t{0xFF});
        return;
    }
    // Arrow's bit order: row byte * 8 + b goes in bit b, lowest first.
    for (std::size_t byte = 0; byte * 8 < n; ++byte) {
        std::uint8_t bits = 0;
        for (std::size_t b = 0; b < 8 && byte * 8 + b < n; ++b)
            bits = static_cast<std::uint8_t>(bits | present[byte * 8 + b] << b);
        out[byte] = bits;
    }
    for (std::size_t r = 0; r < n; ++r) c.nulls += !present[r];
}

}  // namespace

// The same block walk as decodeColumns, but every signal keeps its own bits and presence for the
// block, so columns, several per signal if asked, read them after all signals are decoded. Returns
// false on a bad row index, with earlier blocks written.
bool decodeTable(const Layout& layout, const RowSource& source, const std::uint8_t* lengths, TableColumn* columns,
                 std::size_t column_count) {
    static_assert(kBlock % 8 == 0, "a block's validity starts on a whole byte");
    const std::vector<Field> fields = layout.fieldsFor(source.width);
    RowGather gather(source, Layout::readExtent(fields));
    const std::size_t k = layout.size();
    std::vector<std::size_t> needed(k);
    for (std::size_t i = 0; i < k; ++i) needed[i] = neededBytes(layout.format(i));
    std::vector<std::uint64_t> bits(k * kBlock);
    std::vector<std::uint8_t> flags(k * kBlock);
    std::vector<const std::uint8_t*> present(k);  // each signal's rows with a value; null: every row
    std::vector<std::uint8_t> block_lengths(kBlock);
    const std::uint8_t* rows[kBlock];
    // nulls accumulate across blocks in writeValidity, so they start at 0.
    for (std::size_t c = 0; c < column_count; ++c) columns[c].nulls = 0;

    for (std::size_t first = 0; first < source.count; first += kBlock) {
        const std::size_t n = std::min(kBlock, source.count - first);
        if (!gather.gather(first, n, rows)) return false;
        if (lengths) {
            for (std::size_t j = 0; j < n; ++j)
                block_lengths[j] = lengths[source.rows ? static_cast<std::size_t>(source.rows[first + j]) : first + j];
        }
        for (std::uint32_t i : layout.order()) {
            extractBlock(rows, n, fields[i], bits.data() + i * kBlock);
            std::uint8_t* own = flags.data() + i * kBlock;
            const bool some = presentBlock(layout, i, bits.data(), present.data(),
                                           lengths ? block_lengths.data() : nullptr, needed[i], n, own);
            // A null entry stands for every row, both for this signal's columns and for signals
            // under it.
            present[i] = some ? own : nullptr;
        }
        for (std::size_t c = 0; c < column_count; ++c) {
            TableColumn& column = columns[c];
            const std::uint8_t* rows_present = present[column.signal];
            writeTableBlock(column, layout.format(column.signal), bits.data() + column.signal * kBlock, rows_present,
                            first, n);
            writeValidity(column, rows_present, first, n);
        }
    }
    return true;
}

namespace {

template <typename T>
void gatherItems(const RowSource& source, const std::uint8_t* column, std::uint8_t* out) {
    // memcpy: the items of a Python buffer may lie at any address.
    for (std::size_t j = 0; j < source.count; ++j) {
        // Precondition: every row index lies within the column.
        const std::size_t row = source.rows ? static_cast<std::size_t>(source.rows[j]) : j;
        std::memcpy(out + j * sizeof(T), column + row * sizeof(T), sizeof(T));
    }
}

}  // namespace

// Item sizes other than 1, 2, 4 and 8 write nothing.
void gatherRows(const RowSource& source, const std::uint8_t* column, std::size_t item_bytes, std::uint8_t* out) {
    switch (item_bytes) {
        case 1:
            gatherItems<std::uint8_t>(source, column, out);
            break;
        case 2:
            gatherItems<std::uint16_t>(source, column, out);
            break;
        case 4:
            gatherItems<std::uint32_t>(source, column, out);
            break;
        case 8:
            gatherItems<std::uint64_t>(source, column, out);
            break;
        default:
            break;
    }
}

// ---------------------------------------------------------------------------
// Logs of many messages.

std::uint32_t parameterGroup(std::uint32_t frame_id) {
    const std::uint32_t group = (frame_id >> 8) & 0x3FFFF;  // reserved, data page, PDU format and specific
    const std::uint32_t pdu_format = (group >> 8) & 0xFF;
    // With a PDU format below 240 the specific byte is a destination address and is cleared:
    // 0x18EA10F9 gives 0xEA10 and then 0xEA00, while 0x18FEF100 keeps 0xFEF1.
    return pdu_format < 240 ? group & 0x3FF00 : group;
}

namespace {
// The frame format's place in a key: above every id a frame can have.
constexpr std::uint64_t kExtendedKeyBit = std::uint64_t{1} << 63;
}  // namespace

KeyTable::KeyTable(const std::vector<Entry>& entries) {
    // The slot count is a power of two, at least 16 and at least twice the entries, so the table
    // is at most half full and every probe run reaches an empty slot; 20 entries give 64 slots and
    // a shift of 58.
    unsigned bits = 4;
    while ((std::size_t{1} << bits) < 2 * entries.size()) ++bits;
    shift_ = 64 - bits;
    // A negative number marks an empty slot.
    slots_.assign(std::size_t{1} << bits, Entry{0, -1});
    const std::size_t last = slots_.size() - 1;
    for (const Entry& entry : entries) {
        std::size_t at = home(entry.first);
        while (slots_[at].second >= 0 && slots_[at].first != entry.first) at = (at + 1) & last;
        if (slots_[at].second >= 0) continue;  // the key's first number stays
        slots_[at] = entry;
        ++size_;
    }
}

std::size_t KeyTable::home(std::uint64_t key) const {
    // Fibonacci hashing: the top bits of the product mix every bit of the key.
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
}

std::int32_t KeyTable::find(std::uint64_t key) const {
    // An empty table answers at once.
    if (size_ == 0) return -1;
    const std::size_t last = slots_.size() - 1;
    for (std::size_t at = home(key);; at = (at + 1) & last) {
        const Entry& slot = slots_[at];
        // An empty slot ends the run with its -1: the key is absent.
        if (slot.second < 0 || slot.first == key) return slot.second;
    }
}

FrameTable::FrameTable(const std::vector<MessageKey>& messages, bool by_format)
    : format_bit_(by_format ? kExtendedKeyBit : 0), direct_(kDirect, -1) {
    std::vector<KeyTable::Entry> others;
    std::vector<KeyTable::Entry> groups;
    for (std::size_t m = 0; m < messages.size(); ++m) {
        const MessageKey& message = messages[m];
        // Negative ids are left out; find answers -1 for them too.
        if (message.frame_id < 0) continue;
        const auto number = static_cast<std::int32_t>(m);
        const std::uint64_t exact = key(message.frame_id, message.extended);
        if (exact < kDirect) {
            // The first message with a key keeps it, as KeyTable does.
            if (direct_[exact] < 0) direct_[exact] = number;
        } else {
            others.emplace_back(exact, number);
        }
        // J1939 messages are also keyed by parameter group, for ids that match no message exactly.
        if (message.j1939 && message.frame_id <= kMaxExtendedId) {
            const std::uint32_t group = parameterGroup(static_cast<std::uint32_t>(message.frame_id));
            groups.emplace_back(key(group, message.extended), number);
        }
    }
    others_ = KeyTable(others);
    groups_ = KeyTable(groups);
}

std::uint64_t FrameTable::key(std::int64_t frame_id, bool extended) const {
    const auto id = static_cast<std::uint64_t>(frame_id);
    return extended ? id | format_bit_ : id;
}

std::int32_t FrameTable::find(std::int64_t frame_id, bool extended) const {
    if (frame_id < 0) return -1;
    const std::uint64_t exact = key(frame_id, extended);
    const std::int32_t found = exact < kDirect ? direct_[exact] : others_.find(exact);
    // The group lookup runs only when the exact one misses and some J1939 message exists.
    return found >= 0 || groups_.empty() ? found : findGroup(frame_id, extended);
}

// Out of the exact lookup's way: most logs have no J1939 messages, or few
// frames that no id matches.
std::int32_t FrameTable::findGroup(std::int64_t frame_id, bool extended) const {
    if (frame_id > kMaxExtendedId) return -1;
    return groups_.find(key(parameterGroup(static_cast<std::uint32_t>(frame_id)), extended));
}

namespace {

// One pass over the frames; the frame formats, when given, are read per frame.
template <bool ByFormat, typename Id>
void classifyInto(FrameGroups& groups, const FrameTable& table, const Id* ids, const std::uint8_t* extended,
                  std::size_t n) {
    // Logs repeat ids in runs; the last lookup is kept.
    std::int64_t last_id = -1;
    bool last_extended = false;
    // find(-1, false) is -1, so the cached answer starts out right for the cached id.
    std::int32_t last_message = table.find(last_id, false);
    for (std::size_t r = 0; r < n; ++r) {
        // Without formats every frame counts as not extended.
        const bool is_extended = ByFormat && extended[r] != 0;
        const auto id = static_cast<std::int64_t>(ids[r]);
        if (id != last_id || is_extended != last_extended) {
            last_id = id;
            last_extended = is_extended;
            last_message = table.find(last_id, is_extended);
        }
        groups.message_of_row[r] = last_message;
        if (last_message < 0) {
            ++groups.unknown;
        } else {
            // Message numbers from the table index counts, which classifyAll sizes to `messages`.
            ++groups.counts[static_cast<std::size_t>(last_message)];
        }
    }
}

template <typename Id>
FrameGroups classifyAll(const FrameTable& table, std::size_t messages, const Id* ids, const std::uint8_t* extended,
                        std::size_t n) {
    FrameGroups groups;
    groups.message_of_row.resize(n);
    groups.counts.assign(messages, 0);
    if (extended) {
        classifyInto<true>(groups, table, ids, extended, n);
    } else {
        classifyInto<false>(groups, table, ids, nullptr, n);
    }
    return groups;
}

}  // namespace

FrameGroups classifyFrames(const FrameTable& table, std::size_t messages, const std::int64_t* ids,
                           const std::uint8_t* extended, std::size_t n) {
    return classifyAll(table, messages, ids, extended, n);
}

FrameGroups classifyFrames(const FrameTable& table, std::size_t messages, const std::uint32_t* ids,
                           const std::uint8_t* extended, std::size_t n) {
    return classifyAll(table, messages, ids, extended, n);
}

// Counting sort; order needs one slot per known row. Counts {2, 1} and message_of_row {1, 0, -1,
// 0} give starts {0, 2} and order {1, 3, 0}: rows keep their order within a message and unknown
// rows are left out.
void orderFrames(const FrameGroups& groups, std::int64_t* order) {
    std::vector<std::size_t> next(groups.counts.size());
    std::size_t total = 0;
    for (std::size_t m = 0; m < groups.counts.size(); ++m) {
        next[m] = total;
        total += groups.counts[m];
    }
    for (std::size_t r = 0; r < groups.message_of_row.size(); ++r) {
        const std::int32_t m = groups.message_of_row[r];
        if (m >= 0) order[next[static_cast<std::size_t>(m)]++] = static_cast<std::int64_t>(r);
    }
}

}  // namespace busdb::codec
