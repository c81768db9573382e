// libFuzzer target: the frame codec's core on formats, frames, payload
// matrices and logs made from the fuzz bytes, with any numbers a caller could
// pass (negative and huge lengths, start bits and multiplexer indices). A
// layout is built or refused; a built one decodes single frames and rows
// (some row indices outside the matrix), also into table columns of every
// kind, and writes no bit outside its frame;
// a log's frames are grouped by id, frame format and J1939 group. Nothing may
// crash, hang, leak or touch memory out of bounds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "busdb/native/layout.h"

namespace {

using namespace busdb::codec;

// The fuzz bytes as a stream of numbers; zeros once they run out.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }

    template <class T>
    T raw() {
        std::uint8_t bytes[sizeof(T)] = {};
        for (std::uint8_t& b : bytes) b = byte();
        T value;
        std::memcpy(&value, bytes, sizeof value);
        return value;
    }

    // Mostly small numbers below `small`, sometimes any 64-bit number.
    std::int64_t number(std::uint8_t small) {
        const std::uint8_t b = byte();
        return b < small ? b : raw<std::int64_t>();
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

SignalFormat readFormat(Input& in, std::size_t count) {
    SignalFormat format;
    format.start = in.number(0xF8);
    format.length = in.number(0x50);
    const std::uint8_t flags = in.byte();
    format.big_endian = flags & 1;
    format.kind = static_cast<ValueKind>((flags >> 1) & 3);
    if (flags & 8) format.multiplexer = static_cast<std::int64_t>(in.byte() % (count + 2)) - 1;
    if (flags & 16) format.multiplexer = in.raw<std::int64_t>();
    for (std::uint8_t n = in.byte() % 4; n > 0; --n)
        format.selectors.push_back(static_cast<std::uint64_t>(in.number(0x80)));
    return format;
}

// Every field written with all ones stays inside the frame and reads back as its mask.
void checkFields(const Layout& layout) {
    for (std::size_t i = 0; i < layout.size(); ++i) {
        std::uint8_t frame[kPaddedFrameBytes] = {};
        insertBits(frame, layout.field(i), ~std::uint64_t{0});
        for (std::size_t b = layout.frameBytes(); b < kPaddedFrameBytes; ++b)
            if (frame[b] != 0) __builtin_trap();
        if (extractBits(frame, layout.field(i)) != layout.field(i).mask) __builtin_trap();
    }
}

void decodeOneFrame(const Layout& layout, Input& in) {
    std::uint8_t frame[kPaddedFrameBytes] = {};
    for (std::size_t b = 0; b < layout.frameBytes(); ++b) frame[b] = in.byte();
    std::vector<std::uint64_t> bits(layout.size());
    std::unique_ptr<bool[]> selected(new bool[layout.size()]);
    layout.decodeFrame(frame, bits.data(), selected.get());
}

// A table column of each signal, of a kind the input picks (codes of any
// small table), with frame lengths or without; then its rows' lengths
// gathered where every row lies inside.
void decodeTableOf(const Layout& layout, Input& in, const RowSource& source, const std::vector<std::int64_t>& rows) {
    std::vector<std::uint8_t> lengths(source.total_rows);
    for (std::uint8_t& length : lengths) length = in.byte();
    std::vector<std::int32_t> codes(in.byte() % 9, 7);
    std::vector<TableColumn> columns(layout.size());
    std::vector<std::vector<std::uint64_t>> data(layout.size(), std::vector<std::uint64_t>(source.count));
    std::vector<std::vector<std::uint8_t>> validity(layout.size(), std::vector<std::uint8_t>((source.count + 7) / 8));
    for (std::size_t i = 0; i < layout.size(); ++i) {
        TableColumn& c = columns[i];
        c.signal = static_cast<std::uint32_t>(i);
        c.kind = static_cast<TableKind>(in.byte() % 4);
        c.integer_scale = static_cast<std::uint64_t>(in.number(0x80));
        c.integer_offset = static_cast<std::uint64_t>(in.number(0x80));
        c.scale = static_cast<double>(in.number(0x80));
        c.codes = codes.data();
        c.code_count = codes.size();
        c.low = in.number(0x80);
        c.data = data[i].data();
        c.validity = validity[i].data();
    }
    const bool cut = in.byte() & 1;
    const bool inside = decodeTable(layout, source, cut ? lengths.data() : nullptr, columns.data(), columns.size());
    for (const TableColumn& c : columns)
        if (inside && c.nulls > source.count) __builtin_trap();
    if (!inside) return;
    std::vector<std::uint8_t> gathered(source.count);
    gatherRows(source, lengths.data(), 1, gathered.data());
    for (std::size_t j = 0; j < source.count; ++j)
        if (gathered[j] != lengths[source.rows ? static_cast<std::size_t>(rows[j]) : j]) __builtin_trap();
}

// A matrix of rows exactly as large as its rows and stride need, decoded
// whole and through row indices, scaled and raw, and as a table.
void decodeRows(const Layout& layout, Input& in) {
    RowSource source;
    source.total_rows = in.byte() % 40;
    source.width = in.byte() % (kMaxFrameBytes + 17);
    source.stride = source.width + in.byte() % 4;
    std::vector<std::uint8_t> matrix(source.total_rows == 0 ? 0
                                                            : (source.total_rows - 1) * source.stride + source.width);
    for (std::uint8_t& b : matrix) b = in.byte();
    source.base = matrix.data();
    std::vector<std::int64_t> rows(in.byte() % 8);
    for (std::int64_t& r : rows) r = static_cast<std::int64_t>(in.byte() % (source.total_rows + 2)) - 1;
    const bool gathered = in.byte() & 1;
    source.rows = gathered ? rows.data() : nullptr;
    source.count = gathered ? rows.size() : source.total_rows;
    for (bool scaled : {false, true}) {
        std::vector<std::vector<double>> data(layout.size(), std::vector<double>(source.count));
        std::vector<std::vector<std::uint8_t>> unselected(layout.size(), std::vector<std::uint8_t>(source.count));
        std::vector<Column> columns(layout.size());
        for (std::size_t i = 0; i < layout.size(); ++i) columns[i] = {data[i].data(), unselected[i].data(), 0.5, 1.0};
        const bool inside = decodeColumns(layout, source, scaled, columns.data());
        bool all_inside = true;
        if (gathered)
            for (std::int64_t r : rows)
                all_inside = all_inside && r >= 0 && static_cast<std::size_t>(r) < source.total_rows;
        if (inside != all_inside) __builtin_trap();
    }
    decodeTableOf(layout, in, source, rows);
}

void groupFrames(Input& in) {
    std::vector<MessageKey> messages(in.byte() % 8);
    for (MessageKey& m : messages) {
        const std::uint8_t flags = in.byte();
        m.frame_id = flags & 4 ? in.raw<std::int64_t>() : in.raw<std::int32_t>();
        m.extended = flags & 1;
        m.j1939 = flags & 2;
    }
    std::vector<std::int64_t> ids(in.byte());
    std::vector<std::uint8_t> extended(ids.size());
    for (std::size_t r = 0; r < ids.size(); ++r) {
        ids[r] = in.raw<std::int32_t>();
        extended[r] = in.byte() & 1;
    }
    const bool by_format = in.byte() & 1;
    const FrameTable table(messages, by_format);
    const FrameGroups groups =
        classifyFrames(table, messages.size(), ids.data(), by_format ? extended.data() : nullptr, ids.size());
    std::size_t total = groups.unknown;
    for (std::size_t count : groups.counts) total += count;
    if (total != ids.size()) __builtin_trap();
    std::vector<std::int64_t> order(ids.size() - groups.unknown);
    orderFrames(groups, order.data());
    for (std::int64_t r : order)
        if (r < 0 || static_cast<std::size_t>(r) >= ids.size()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    // Unsigned arithmetic: the fuzz bytes may hold the lowest int64, which has no predecessor.
    const auto frame_bytes = static_cast<std::int64_t>(static_cast<std::uint64_t>(in.number(0xF0)) - 1);
    std::vector<SignalFormat> formats(in.byte() % 9);
    for (SignalFormat& format : formats) format = readFormat(in, formats.size());
    Layout layout;
    LayoutError error;
    if (layout.build(frame_bytes, formats, error)) {
        if (layout.order().size() != layout.size()) __builtin_trap();
        checkFields(layout);
        decodeOneFrame(layout, in);
        decodeRows(layout, in);
    } else if (error.text.empty() || error.signal >= static_cast<int>(formats.size())) {
        __builtin_trap();
    }
    groupFrames(in);
    return 0;
}
