#include "busdb/native/layout.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace busdb::codec {

namespace {

std::uint64_t lowBits(std::int64_t n) { return n >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1; }

void storeLittle64(std::uint8_t* p, std::uint64_t w) {
    for (int i = 0; i < 8; ++i, w >>= 8) p[i] = static_cast<std::uint8_t>(w);
}

void storeBig64(std::uint8_t* p, std::uint64_t w) {
    for (int i = 7; i >= 0; --i, w >>= 8) p[i] = static_cast<std::uint8_t>(w);
}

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
    f.sign_bit = format.kind == ValueKind::Signed ? std::uint64_t{1} << (format.length - 1) : 0;
    const auto frame_bits = static_cast<std::int64_t>(8 * frame_bytes);
    // A start bit beyond the frame (little endian: the LSB; big endian: the
    // MSB, in the same byte) leaves the field wholly outside: it reads as
    // zero. Checked first, so that no later sum can overflow.
    if (format.start >= frame_bits) return f;
    if (!format.big_endian) {
        const std::int64_t lsb = format.start;
        const std::int64_t inside = std::min<std::int64_t>(format.length, frame_bits - lsb);
        f.offset = static_cast<std::uint32_t>(lsb / 8);
        f.shift = static_cast<std::uint8_t>(lsb % 8);
        f.ninth = f.shift + inside > 64 ? 1 : 0;
        f.mask = lowBits(inside);
        return f;
    }
    // Big endian: number the bits so that they run on from a byte's bit 0 to
    // the next byte's bit 7; the value then occupies msb..lsb in that order.
    const std::int64_t msb = 8 * (format.start / 8) + 7 - format.start % 8;
    const std::int64_t lsb = msb + format.length - 1;
    const std::int64_t outside = std::max<std::int64_t>(0, lsb - (frame_bits - 1));
    f.offset = static_cast<std::uint32_t>(msb / 8);
    const std::int64_t pos = lsb - 8 * (msb / 8);  // 0..70 within the window
    if (pos <= 63) {
        f.shift = static_cast<std::uint8_t>(63 - pos);
    } else {
        f.ninth = static_cast<std::uint8_t>(pos - 63);
    }
    f.mask = lowBits(format.length) & ~lowBits(outside);
    return f;
}

void insertBits(std::uint8_t* frame, const Field& f, std::uint64_t value) {
    std::uint8_t* p = frame + f.offset;
    value &= f.mask;
    if (!f.big_endian) {
        storeLittle64(p, loadLittle64(p) | (value << f.shift));
        if (f.ninth) p[8] = static_cast<std::uint8_t>(p[8] | (value >> (64 - f.shift)));
    } else if (f.ninth) {
        storeBig64(p, loadBig64(p) | (value >> f.ninth));
        p[8] = static_cast<std::uint8_t>(p[8] | (value << (8 - f.ninth)));
    } else {
        storeBig64(p, loadBig64(p) | (value << f.shift));
    }
}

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
        std::sort(formats[i].selectors.begin(), formats[i].selectors.end());
    }
    frame_bytes_ = static_cast<std::size_t>(frame_bytes);
    formats_ = std::move(formats);
    fields_ = fieldsFor(frame_bytes);
    slots_.assign(formats_.size(), -1);
    std::int32_t next = 0;
    for (const SignalFormat& s : formats_)
        if (s.multiplexer >= 0 && slots_[s.multiplexer] < 0) slots_[s.multiplexer] = next++;
    return orderByMultiplexer(error);
}

// Depth-first: a signal comes after the chain of multiplexers above it. A
// chain longer than the signal count is a cycle.
bool Layout::orderByMultiplexer(LayoutError& error) {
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

std::vector<Field> Layout::fieldsFor(std::size_t bytes) const {
    std::vector<Field> fields;
    fields.reserve(formats_.size());
    for (const SignalFormat& s : formats_) fields.push_back(makeField(s, std::min(bytes, frame_bytes_)));
    return fields;
}

std::size_t Layout::readExtent(const std::vector<Field>& fields) {
    std::size_t extent = 8;
    for (const Field& f : fields) extent = std::max<std::size_t>(extent, f.offset + 8 + (f.ninth ? 1 : 0));
    return extent;
}

bool Layout::selects(std::size_t i, std::uint64_t multiplexer_bits) const {
    const std::vector<std::uint64_t>& s = formats_[i].selectors;
    return std::binary_search(s.begin(), s.end(), multiplexer_bits);
}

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

constexpr std::size_t kBlock = 256;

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
        out[r] = ((v & f.mask) ^ f.sign_bit) - f.sign_bit;
    }
}

void extractBlock(const std::uint8_t* const* rows, std::size_t n, const Field& f, std::uint64_t* out) {
    if (!f.big_endian) {
        f.ninth ? extractBlock<false, true>(rows, n, f, out) : extractBlock<false, false>(rows, n, f, out);
    } else {
        f.ninth ? extractBlock<true, true>(rows, n, f, out) : extractBlock<true, false>(rows, n, f, out);
    }
}

template <typename T, typename Convert>
void writeBlock(T* out, const std::uint64_t* bits, const std::uint8_t* selected, std::size_t n, T unselected,
                Convert convert) {
    if (!selected) {
        for (std::size_t r = 0; r < n; ++r) out[r] = convert(bits[r]);
        return;
    }
    for (std::size_t r = 0; r < n; ++r) out[r] = selected[r] ? convert(bits[r]) : unselected;
}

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
    if (selectors.size() == 1) {
        const std::uint64_t only = selectors[0];
        for (std::size_t r = 0; r < n; ++r) sel[r] = mux[r] == only;
    } else {
        for (std::size_t r = 0; r < n; ++r) sel[r] = layout.selects(i, mux[r]);
    }
    if (above)
        for (std::size_t r = 0; r < n; ++r) sel[r] = sel[r] & above[r];
}

// The block's row pointers: straight into the matrix where a row offers the
// whole read extent, else to a zero-padded copy of the row.
class RowGather {
public:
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
            if (index < 0 || static_cast<std::size_t>(index) >= source_.total_rows) return false;
            const std::size_t start = static_cast<std::size_t>(index) * source_.stride;
            if (start + extent_ <= readable_) {
                rows[j] = source_.base + start;
                continue;
            }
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
    std::vector<std::uint64_t> multiplexer_bits(multiplexers * kBlock);
    std::vector<std::uint8_t> selected(k * kBlock);
    const std::uint8_t* rows[kBlock];

    for (std::size_t first = 0; first < source.count; first += kBlock) {
        const std::size_t n = std::min(kBlock, source.count - first);
        if (!gather.gather(first, n, rows)) return false;
        for (std::uint32_t i : layout.order()) {
            extractBlock(rows, n, fields[i], bits.data());
            if (slots[i] >= 0) std::copy_n(bits.data(), n, multiplexer_bits.data() + slots[i] * kBlock);
            const SignalFormat& format = layout.format(i);
            std::uint8_t* sel = nullptr;
            if (format.multiplexer >= 0) {
                sel = selected.data() + i * kBlock;
                const std::uint64_t* mux = multiplexer_bits.data() + slots[format.multiplexer] * kBlock;
                const std::uint8_t* above = layout.format(format.multiplexer).multiplexer >= 0
                                                ? selected.data() + format.multiplexer * kBlock
                                                : nullptr;
                selectBlock(layout, i, mux, above, n, sel);
            }
            Column& c = columns[i];
            if (scaled) {
                writeScaled(format.kind, static_cast<double*>(c.data) + first, bits.data(), sel, n, c.scale, c.offset);
            } else {
                const std::size_t width = format.kind == ValueKind::Float32 ? 4 : 8;
                writeRaw(format.kind, static_cast<std::uint8_t*>(c.data) + first * width, bits.data(), sel, n);
            }
            if (c.unselected)
                for (std::size_t r = 0; r < n; ++r) c.unselected[first + r] = sel ? !sel[r] : 0;
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Logs of many messages.

std::uint32_t parameterGroup(std::uint32_t frame_id) {
    const std::uint32_t group = (frame_id >> 8) & 0x3FFFF;  // reserved, data page, PDU format and specific
    const std::uint32_t pdu_format = (group >> 8) & 0xFF;
    return pdu_format < 240 ? group & 0x3FF00 : group;
}

namespace {
// The frame format's place in a key: above every id a frame can have.
constexpr std::uint64_t kExtendedKeyBit = std::uint64_t{1} << 63;
}  // namespace

FrameTable::FrameTable(const std::vector<MessageKey>& messages, bool by_format)
    : format_bit_(by_format ? kExtendedKeyBit : 0), direct_(kDirect, -1) {
    for (std::size_t m = 0; m < messages.size(); ++m) {
        const MessageKey& message = messages[m];
        if (message.frame_id < 0) continue;
        const auto number = static_cast<std::int32_t>(m);
        const std::uint64_t exact = key(message.frame_id, message.extended);
        if (exact < kDirect) {
            if (direct_[exact] < 0) direct_[exact] = number;
        } else {
            others_.emplace_back(exact, number);
        }
        if (message.j1939 && message.frame_id <= kMaxExtendedId) {
            const std::uint32_t group = parameterGroup(static_cast<std::uint32_t>(message.frame_id));
            groups_.emplace_back(key(group, message.extended), number);
        }
    }
    // Stable, so that of equal keys the first message comes first.
    const auto by_key = [](const Entry& a, const Entry& b) { return a.first < b.first; };
    std::stable_sort(others_.begin(), others_.end(), by_key);
    std::stable_sort(groups_.begin(), groups_.end(), by_key);
}

std::uint64_t FrameTable::key(std::int64_t frame_id, bool extended) const {
    const auto id = static_cast<std::uint64_t>(frame_id);
    return extended ? id | format_bit_ : id;
}

std::int32_t FrameTable::lookup(const std::vector<Entry>& entries, std::uint64_t key) {
    auto it = std::lower_bound(entries.begin(), entries.end(), key,
                               [](const Entry& entry, std::uint64_t k) { return entry.first < k; });
    return it != entries.end() && it->first == key ? it->second : -1;
}

std::int32_t FrameTable::find(std::int64_t frame_id, bool extended) const {
    if (frame_id < 0) return -1;
    const std::uint64_t exact = key(frame_id, extended);
    const std::int32_t found = exact < kDirect ? direct_[exact] : lookup(others_, exact);
    return found >= 0 || groups_.empty() ? found : findGroup(frame_id, extended);
}

// Out of the exact lookup's way: most logs have no J1939 messages, or few
// frames that no id matches.
std::int32_t FrameTable::findGroup(std::int64_t frame_id, bool extended) const {
    if (frame_id > kMaxExtendedId) return -1;
    return lookup(groups_, key(parameterGroup(static_cast<std::uint32_t>(frame_id)), extended));
}

namespace {

// One pass over the frames; the frame formats, when given, are read per frame.
template <bool ByFormat>
void classifyInto(FrameGroups& groups, const FrameTable& table, const std::int64_t* ids, const std::uint8_t* extended,
                  std::size_t n) {
    // Logs repeat ids in runs; the last lookup is kept.
    std::int64_t last_id = -1;
    bool last_extended = false;
    std::int32_t last_message = table.find(last_id, false);
    for (std::size_t r = 0; r < n; ++r) {
        const bool is_extended = ByFormat && extended[r] != 0;
        if (ids[r] != last_id || is_extended != last_extended) {
            last_id = ids[r];
            last_extended = is_extended;
            last_message = table.find(last_id, is_extended);
        }
        groups.message_of_row[r] = last_message;
        if (last_message < 0) {
            ++groups.unknown;
        } else {
            ++groups.counts[static_cast<std::size_t>(last_message)];
        }
    }
}

}  // namespace

FrameGroups classifyFrames(const FrameTable& table, std::size_t messages, const std::int64_t* ids,
                           const std::uint8_t* extended, std::size_t n) {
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
