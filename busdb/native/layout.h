// Bit layout of a CAN or LIN frame: where each signal's bits sit, prepared
// once per message so that decoding a frame is a few loads, shifts and masks
// per signal. Plain C++: no Python here; busdb/native/module.cpp binds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace busdb::codec {

// The longest frame: CAN FD carries 64 bytes.
constexpr std::size_t kMaxFrameBytes = 64;
// A field's 8-byte window starts inside the frame and may take one byte more
// (a 64-bit value that is not byte aligned spans nine bytes).
constexpr std::size_t kMaxReadExtent = kMaxFrameBytes + 9;
// A frame copied into a zeroed buffer of this size can be read by every field.
constexpr std::size_t kPaddedFrameBytes = 80;

enum class ValueKind : std::uint8_t { Unsigned, Signed, Float32, Float64 };

// One signal as the database describes it. Any values may arrive here (a
// layout checks them before it uses them).
struct SignalFormat {
    std::int64_t start = 0;   // start bit as written: the LSB (little endian) or MSB (big endian)
    std::int64_t length = 0;  // 1..64 bits; 32 for Float32, 64 for Float64
    bool big_endian = false;
    ValueKind kind = ValueKind::Unsigned;
    std::int64_t multiplexer = -1;  // index of the signal that selects this one, or -1
    // The values of that signal that select this one, as the 64-bit patterns
    // its raw value has (sign-extended when it is signed).
    std::vector<std::uint64_t> selectors;
};

// A signal's bits prepared for a 64-bit load at `offset`. Bits that lie
// outside the frame are cleared from `mask`, so they read as zero and are
// never written.
struct Field {
    std::uint32_t offset = 0;  // first byte of the 8-byte window
    std::uint8_t shift = 0;    // right shift of the window (no ninth byte)
    std::uint8_t ninth = 0;    // little endian: 1 when byte offset+8 holds bits; big endian: its bit count
    bool big_endian = false;
    std::uint64_t mask = 0;      // the value's bits inside the frame
    std::uint64_t sign_bit = 0;  // 1 << (length - 1) for signed signals, else 0
};

// Whether the machine keeps the most significant byte first. GCC and Clang
// say so; MSVC builds only for little-endian machines.
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
inline constexpr bool kBigEndianMachine = true;
#else
inline constexpr bool kBigEndianMachine = false;
#endif

// Reverses the bytes; compilers turn it into one byte-swap instruction.
inline std::uint64_t byteSwap64(std::uint64_t w) {
    w = ((w & 0x00FF00FF00FF00FFull) << 8) | ((w >> 8) & 0x00FF00FF00FF00FFull);
    w = ((w & 0x0000FFFF0000FFFFull) << 16) | ((w >> 16) & 0x0000FFFF0000FFFFull);
    return (w << 32) | (w >> 32);
}

// Eight bytes as a number, least / most significant byte first; memcpy
// compiles to one unaligned load.
inline std::uint64_t loadLittle64(const std::uint8_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return kBigEndianMachine ? byteSwap64(w) : w;
}

inline std::uint64_t loadBig64(const std::uint8_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return kBigEndianMachine ? w : byteSwap64(w);
}

// Raw bits of a field, from a frame readable up to the field's window.
inline std::uint64_t extractBits(const std::uint8_t* frame, const Field& f) {
    const std::uint8_t* p = frame + f.offset;
    std::uint64_t v;
    if (!f.big_endian) {
        v = loadLittle64(p) >> f.shift;
        if (f.ninth) v |= std::uint64_t{p[8]} << (64 - f.shift);
    } else if (f.ninth) {
        v = (loadBig64(p) << f.ninth) | (p[8] >> (8 - f.ninth));
    } else {
        v = loadBig64(p) >> f.shift;
    }
    return v & f.mask;
}

// Two's complement of the field's length, as a 64-bit pattern.
inline std::uint64_t signExtend(std::uint64_t bits, const Field& f) { return (bits ^ f.sign_bit) - f.sign_bit; }

// ORs a value's bits into a zeroed padded frame.
void insertBits(std::uint8_t* frame, const Field& f, std::uint64_t value);

Field makeField(const SignalFormat& format, std::size_t frame_bytes);

// Why a layout could not be built: the signal's index (-1 for the frame)
// and the fault.
struct LayoutError {
    int signal = -1;
    std::string text;
};

class Layout {
public:
    // Checks the formats and prepares every field; on a fault returns false and
    // fills `error`.
    bool build(std::int64_t frame_bytes, std::vector<SignalFormat> formats, LayoutError& error);

    std::size_t frameBytes() const { return frame_bytes_; }
    std::size_t size() const { return formats_.size(); }
    const SignalFormat& format(std::size_t i) const { return formats_[i]; }
    const Field& field(std::size_t i) const { return fields_[i]; }
    // Every multiplexer before the signals it selects.
    const std::vector<std::uint32_t>& order() const { return order_; }
    // The fields again for rows that hold only `bytes` bytes of the frame.
    std::vector<Field> fieldsFor(std::size_t bytes) const;
    // Bytes a row must offer, from its start, for direct loads.
    static std::size_t readExtent(const std::vector<Field>& fields);

    // Whether signal i is selected by its multiplexer having these raw bits
    // (sign-extended when it is signed).
    bool selects(std::size_t i, std::uint64_t multiplexer_bits) const;
    // Signals that select others get a slot in the block decoder, else -1.
    const std::vector<std::int32_t>& multiplexerSlots() const { return slots_; }

    // Raw bits of every field of one frame (sign-extended for signed
    // signals), and whether its multiplexer selects it. `frame` must be a
    // padded frame (kPaddedFrameBytes readable bytes).
    void decodeFrame(const std::uint8_t* frame, std::uint64_t* bits, bool* selected) const;

private:
    bool orderByMultiplexer(LayoutError& error);

    std::size_t frame_bytes_ = 0;
    std::vector<SignalFormat> formats_;
    std::vector<Field> fields_;
    std::vector<std::uint32_t> order_;
    std::vector<std::int32_t> slots_;
};

// Where the rows of a payload matrix are: row r starts at base + r * stride
// and has `width` bytes; `rows` (optional) picks which rows to decode.
struct RowSource {
    const std::uint8_t* base = nullptr;
    std::size_t total_rows = 0;
    std::size_t stride = 0;
    std::size_t width = 0;
    const std::int64_t* rows = nullptr;  // row indices, or all rows in order when null
    std::size_t count = 0;               // rows to decode
};

// One output column per signal. Scaled columns are double (NaN where the
// signal is not selected); raw columns are uint64, int64, float or double by
// the signal's kind, 0 where not selected, with `unselected` set there.
struct Column {
    void* data = nullptr;
    std::uint8_t* unselected = nullptr;  // optional, one flag per row
    double scale = 1.0;
    double offset = 0.0;
};

// Decodes the rows into the columns, block by block. Returns false (and
// writes nothing more) when a row index is outside the matrix.
bool decodeColumns(const Layout& layout, const RowSource& source, bool scaled, Column* columns);

// How a column of a table (busdb.tables) is made of a signal's raw values.
enum class TableKind : std::uint8_t {
    Integer,  // raw * scale + offset in 64-bit integers that wrap: exact wherever the value fits
    Real,     // raw * scale + offset in doubles (the raw value itself where scale is 1 and offset 0)
    Code,     // codes[raw - low]: the value's place in a dictionary of every value (int32)
    Raw,      // the raw value, as decodeColumns writes it
};

struct TableColumn {
    std::uint32_t signal = 0;  // the layout's signal
    TableKind kind = TableKind::Raw;
    std::uint64_t integer_scale = 1;  // Integer
    std::uint64_t integer_offset = 0;
    double scale = 1.0;  // Real
    double offset = 0.0;
    const std::int32_t* codes = nullptr;  // Code: codes[0] is the code of raw value `low`
    std::size_t code_count = 0;
    std::int64_t low = 0;
    void* data = nullptr;              // a value per row: 8 bytes, 4 for Code and a float32 Raw
    std::uint8_t* validity = nullptr;  // a bit per row (Arrow's order), set where the row has a value
    std::size_t nulls = 0;             // written: the rows without a value
};

// The bytes a frame needs to carry the whole signal: through its last bit
// in the frame's order (bytes in turn, each from its bit 7), as cantools
// counts it to cut the signals of a truncated frame.
std::size_t neededBytes(const SignalFormat& format);

// Decodes the rows into the table's columns. A row has no value where its
// multiplexer does not select the signal, where the signal's multiplexer has
// no value itself, and, with `lengths` (the data length of every row of the
// matrix), where the frame is shorter than the message and than the
// signal's needed bytes. Returns false (and writes nothing more) when a row
// index is outside the matrix.
bool decodeTable(const Layout& layout, const RowSource& source, const std::uint8_t* lengths, TableColumn* columns,
                 std::size_t column_count);

// The items of the source's rows (all rows in order where it picks none) of
// a column of 1-, 2-, 4- or 8-byte items, one per row of the matrix, into
// `out`. The rows must lie inside the matrix (decodeTable checks them).
void gatherRows(const RowSource& source, const std::uint8_t* column, std::size_t item_bytes, std::uint8_t* out);

// The largest 29-bit (extended) frame id.
constexpr std::int64_t kMaxExtendedId = 0x1FFFFFFF;

// The J1939 parameter group number of a 29-bit frame id: the id without its
// priority and source address, and without the destination address (PDU
// specific) of a PDU1 group (PDU format below 240).
std::uint32_t parameterGroup(std::uint32_t frame_id);

// What a log's frame is matched against: a message's id, its frame format,
// and whether it is a J1939 parameter group. A negative id matches nothing.
struct MessageKey {
    std::int64_t frame_id = -1;
    bool extended = false;
    bool j1939 = false;
};

// Message numbers by 64-bit key, built once: open addressing with linear
// probing in a table at most half full, so a lookup is a multiply and
// mostly one probe (a log's frames come in no order a search could learn).
// Of equal keys the first one added keeps its number.
class KeyTable {
public:
    using Entry = std::pair<std::uint64_t, std::int32_t>;
    KeyTable() = default;
    explicit KeyTable(const std::vector<Entry>& entries);
    // The key's number, or -1.
    std::int32_t find(std::uint64_t key) const;
    bool empty() const { return size_ == 0; }

private:
    std::size_t home(std::uint64_t key) const;

    std::vector<Entry> slots_;  // number -1: a free slot
    unsigned shift_ = 64;       // 64 minus the table's bits
    std::size_t size_ = 0;
};

// Message numbers of frame ids. An exact id (with the frame format, where
// frames give theirs) wins; a frame no id matches goes to the J1939 message
// of its parameter group. The first message given an id, or a group, keeps
// it. Standard 11-bit ids are looked up in an array, the rest in KeyTables.
class FrameTable {
public:
    // `by_format`: frames come with their format, and match only messages of it.
    FrameTable(const std::vector<MessageKey>& messages, bool by_format);
    // Message number of a frame, or -1; `extended` counts only by format.
    std::int32_t find(std::int64_t frame_id, bool extended) const;

private:
    static constexpr std::size_t kDirect = 2048;
    std::uint64_t key(std::int64_t frame_id, bool extended) const;
    std::int32_t findGroup(std::int64_t frame_id, bool extended) const;

    std::uint64_t format_bit_;  // what an extended frame adds to its key: nothing unless by format
    std::vector<std::int32_t> direct_;
    KeyTable others_;
    KeyTable groups_;  // J1939 messages by parameter group
};

// A log's frames sorted by message: `message_of_row` (-1 for unknown ids),
// the frame count of each message, and how many frames were unknown.
struct FrameGroups {
    std::vector<std::int32_t> message_of_row;
    std::vector<std::size_t> counts;
    std::size_t unknown = 0;
};

// `extended` (one flag per frame) may be null when the frames give no format.
FrameGroups classifyFrames(const FrameTable& table, std::size_t messages, const std::int64_t* ids,
                           const std::uint8_t* extended, std::size_t n);
// The same of ids as log readers give them (unsigned 32 bits).
FrameGroups classifyFrames(const FrameTable& table, std::size_t messages, const std::uint32_t* ids,
                           const std::uint8_t* extended, std::size_t n);
// Row indices of message 0's frames, then message 1's, ..., each in log
// order; `order` holds the sum of the counts.
void orderFrames(const FrameGroups& groups, std::int64_t* order);

}  // namespace busdb::codec
