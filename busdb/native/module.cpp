// busdb._codec: the frame codec's native engine. A `Message` holds one
// message's prepared layout together with the Python objects its results are
// made of (signal names, choice tables), so that a frame is decoded or
// encoded in one call. The bit work lives in layout.h/.cpp.
//
// Python objects the engine reads are owned while it reads them: a value
// taken from the caller's dict is a new reference, since its own __float__ or
// __index__ may empty that dict; choice tables are the engine's own copies.
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "busdb/native/layout.h"
#include "busdb/native/logs.h"
#include "common/python/text.h"

namespace py = pybind11;
using busdb::codec::Column;
using busdb::codec::kPaddedFrameBytes;
using busdb::codec::Layout;
using busdb::codec::LayoutError;
using busdb::codec::MessageKey;
using busdb::codec::SignalFormat;
using busdb::codec::ValueKind;

namespace {

// busdb.errors.DecodeError and EncodeError, fetched at import.
PyObject* decode_error = nullptr;
PyObject* encode_error = nullptr;

[[noreturn]] void raise(PyObject* type, const std::string& text) {
    PyErr_SetString(type, text.c_str());
    throw py::error_already_set();
}

// Raises `type` with `cause` (a reference it takes) as its cause.
[[noreturn]] void raiseFrom(PyObject* type, const std::string& text, PyObject* cause) {
    PyErr_SetString(type, text.c_str());
    PyObject* error = PyErr_GetRaisedException();
    PyException_SetContext(error, Py_NewRef(cause));
    PyException_SetCause(error, cause);
    PyErr_SetRaisedException(error);
    throw py::error_already_set();
}

// A name as UTF-8, its unencodable characters escaped.
std::string utf8(py::handle text) {
    py::object bytes =
        py::reinterpret_steal<py::object>(PyUnicode_AsEncodedString(text.ptr(), "utf-8", "backslashreplace"));
    if (!bytes) throw py::error_already_set();
    return {PyBytes_AS_STRING(bytes.ptr()), static_cast<std::size_t>(PyBytes_GET_SIZE(bytes.ptr()))};
}

std::string typeName(py::handle h) { return Py_TYPE(h.ptr())->tp_name; }

// repr() of a value for an error message; an int of more than 256 bits is
// described by its size, an object whose repr fails by its type.
std::string reprOf(py::handle h) {
    if (PyLong_Check(h.ptr())) {
        const auto bits = py::reinterpret_steal<py::object>(PyObject_CallMethod(h.ptr(), "bit_length", nullptr));
        if (!bits) throw py::error_already_set();
        if (PyLong_AsLong(bits.ptr()) > 256) return "an integer of " + utf8(py::str(bits)) + " bits";
    }
    PyObject* text = PyObject_Repr(h.ptr());
    if (text) return utf8(py::reinterpret_steal<py::object>(text));
    PyErr_Clear();
    return "a " + typeName(h) + " object";
}

// Whether the pending exception says that a conversion failed (and not, say,
// KeyboardInterrupt).
bool conversionFailed() {
    return PyErr_ExceptionMatches(PyExc_TypeError) || PyErr_ExceptionMatches(PyExc_ValueError) ||
           PyErr_ExceptionMatches(PyExc_ArithmeticError) || PyErr_ExceptionMatches(PyExc_BufferError);
}

// A flag argument: True or False (numpy's bool as well).
bool flag(py::handle value, const char* name) {
    if (value.ptr() == Py_True) return true;
    if (value.ptr() == Py_False) return false;
    const std::string_view type = Py_TYPE(value.ptr())->tp_name;
    if (type == "numpy.bool" || type == "numpy.bool_") return PyObject_IsTrue(value.ptr()) == 1;
    throw py::type_error(std::string(name) + " must be True or False, not " + typeName(value));
}

// The choice names an error lists, at most kShownChoices of them: "('none', 'left', ...)".
constexpr std::size_t kShownChoices = 10;

std::string choiceNames(const py::dict& byName) {
    if (byName.empty()) return "(it has none)";
    std::string names = "(";
    std::size_t shown = 0;
    for (auto item : byName) {
        if (shown == kShownChoices) {
            names += ", ...";
            break;
        }
        if (shown++ > 0) names += ", ";
        names += reprOf(item.first);
    }
    return names + ")";
}

// x - y into `out`; false, leaving `out` alone, where the difference does not
// fit in 64 bits.
bool subtractExactly(std::int64_t x, std::int64_t y, std::int64_t& out) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    if ((y > 0 && x < kMin + y) || (y < 0 && x > kMax + y)) return false;
    out = x - y;
    return true;
}

bool isIntegral(double x) { return std::isfinite(x) && std::nearbyint(x) == x && std::fabs(x) < 9.0e18; }

bool isInteger(ValueKind kind) { return kind == ValueKind::Unsigned || kind == ValueKind::Signed; }

// The value kinds by the names Python gives them.
struct KindName {
    ValueKind kind;
    const char* name;
};
constexpr KindName kKindNames[] = {{ValueKind::Unsigned, "unsigned"},
                                   {ValueKind::Signed, "signed"},
                                   {ValueKind::Float32, "float32"},
                                   {ValueKind::Float64, "float64"}};

ValueKind kindNamed(const std::string& name) {
    for (const KindName& k : kKindNames)
        if (name == k.name) return k.kind;
    throw py::value_error("kind must be 'unsigned', 'signed', 'float32' or 'float64', not '" + name + "'");
}

const char* nameOf(ValueKind kind) {
    for (const KindName& k : kKindNames)
        if (k.kind == kind) return k.name;
    return "";
}

// A dict of the engine's own, with the same items.
py::object ownCopy(const py::object& table) {
    if (table.is_none()) return table;
    if (!PyDict_Check(table.ptr())) throw py::type_error("choices must be a dict or None, not " + typeName(table));
    return py::reinterpret_steal<py::object>(PyDict_Copy(table.ptr()));
}

// The value `table` holds for `key`, as a new reference, or null.
py::object lookup(py::handle table, py::handle key) {
    PyObject* found = nullptr;
    if (PyDict_GetItemRef(table.ptr(), key.ptr(), &found) < 0) throw py::error_already_set();
    return py::reinterpret_steal<py::object>(found);
}

// One signal as busdb.codec describes it to the engine (SignalFormat in
// Python): its bit layout, and what its Python results are made of.
struct SignalEntry {
    py::str name;
    SignalFormat format;
    double scale = 1.0;
    double offset = 0.0;
    std::optional<double> minimum;
    std::optional<double> maximum;
    py::object choices = py::none();  // dict raw -> name of its own, or None
};

SignalEntry makeSignalEntry(py::str name, std::int64_t start, std::int64_t length, bool big_endian,
                            const std::string& kind, std::int64_t multiplexer, std::vector<std::uint64_t> selectors,
                            double scale, double offset, std::optional<double> minimum, std::optional<double> maximum,
                            const py::object& choices) {
    SignalEntry entry;
    entry.name = std::move(name);
    entry.format.start = start;
    entry.format.length = length;
    entry.format.big_endian = big_endian;
    entry.format.kind = kindNamed(kind);
    entry.format.multiplexer = multiplexer;
    entry.format.selectors = std::move(selectors);
    entry.scale = scale;
    entry.offset = offset;
    entry.minimum = minimum;
    entry.maximum = maximum;
    entry.choices = ownCopy(choices);
    return entry;
}

// What a signal's Python results are made of, ready for use.
struct SignalInfo {
    py::str name;
    double scale = 1.0;
    double offset = 0.0;
    bool int_scaling = false;  // integer signal with integral scale and offset: results are int
    std::int64_t int_scale = 1;
    std::int64_t int_offset = 0;
    std::optional<double> minimum;
    std::optional<double> maximum;
    py::object choices;  // dict raw -> name, or None
    py::dict by_name;    // name -> raw
};

SignalInfo makeInfo(const SignalEntry& entry) {
    SignalInfo info;
    info.name = entry.name;
    info.scale = entry.scale;
    info.offset = entry.offset;
    info.minimum = entry.minimum;
    info.maximum = entry.maximum;
    info.int_scaling = isInteger(entry.format.kind) && isIntegral(info.scale) && isIntegral(info.offset);
    if (info.int_scaling) {
        info.int_scale = static_cast<std::int64_t>(info.scale);
        info.int_offset = static_cast<std::int64_t>(info.offset);
    }
    info.choices = entry.choices;
    // A name given to several raw values encodes as the first of them.
    if (!info.choices.is_none())
        for (auto item : py::reinterpret_borrow<py::dict>(info.choices))
            if (PyDict_SetDefaultRef(info.by_name.ptr(), item.second.ptr(), item.first.ptr(), nullptr) < 0)
                throw py::error_already_set();
    return info;
}

// Bytes of a bytes-like object of single bytes, held for the object's scope.
class BytesView {
public:
    explicit BytesView(py::handle data) {
        if (PyBytes_Check(data.ptr())) {
            ptr_ = reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(data.ptr()));
            size_ = static_cast<std::size_t>(PyBytes_GET_SIZE(data.ptr()));
            return;
        }
        if (PyObject_GetBuffer(data.ptr(), &view_, PyBUF_FULL_RO) != 0) {
            if (!conversionFailed()) throw py::error_already_set();
            PyObject* cause = PyErr_GetRaisedException();
            raiseFrom(PyExc_TypeError, "data must be a bytes-like object, not " + typeName(data), cause);
        }
        held_ = true;
        if (!singleBytes()) {
            const std::string format = view_.format ? view_.format : "B";
            throw py::type_error("data must be bytes-like of single bytes, not items of format '" + format + "'");
        }
        size_ = static_cast<std::size_t>(view_.len);
        if (PyBuffer_IsContiguous(&view_, 'C')) {
            ptr_ = static_cast<const std::uint8_t*>(view_.buf);
        } else {
            copy_.resize(size_);
            if (PyBuffer_ToContiguous(copy_.data(), &view_, view_.len, 'C') != 0) throw py::error_already_set();
            ptr_ = copy_.data();
        }
    }
    ~BytesView() {
        if (held_) PyBuffer_Release(&view_);
    }
    BytesView(const BytesView&) = delete;
    BytesView& operator=(const BytesView&) = delete;
    const std::uint8_t* data() const { return ptr_; }
    std::size_t size() const { return size_; }

private:
    // Unsigned or signed bytes or characters, in any byte order.
    bool singleBytes() const {
        if (view_.itemsize != 1) return false;
        if (!view_.format) return true;
        std::string_view format = view_.format;
        if (!format.empty() && std::string_view("@=<>!").find(format.front()) != std::string_view::npos)
            format.remove_prefix(1);
        return format == "B" || format == "b" || format == "c";
    }

    Py_buffer view_{};
    bool held_ = false;
    const std::uint8_t* ptr_ = nullptr;
    std::size_t size_ = 0;
    std::vector<std::uint8_t> copy_;
};

// Per-frame working arrays: on the stack for messages of up to 64 signals.
class Scratch {
public:
    explicit Scratch(std::size_t signals) {
        if (signals > kStack) {
            heap_bits_.resize(signals);
            heap_selected_.reset(new bool[signals]);
            bits = heap_bits_.data();
            selected = heap_selected_.get();
        }
    }
    std::uint64_t* bits = stack_bits_;
    bool* selected = stack_selected_;

private:
    static constexpr std::size_t kStack = 64;
    std::uint64_t stack_bits_[kStack];
    bool stack_selected_[kStack];
    std::vector<std::uint64_t> heap_bits_;
    std::unique_ptr<bool[]> heap_selected_;
};

// A number given for a signal: the int itself when it is an integer, and its
// value as a double (an infinity for an int beyond a double's range).
struct Number {
    py::handle integer;  // null for a real number; an int the caller or `owned` holds
    py::object owned;    // the int that __index__ gave
    double real = 0.0;
    bool beyond_double = false;
    long long small = 0;  // an int that fits 64 bits
    int overflow = 0;     // or the side of 64 bits it lies on
};

Number realNumber(double x) {
    Number n;
    n.real = x;
    return n;
}

Number fromInt(py::handle integer) {
    Number n;
    n.small = PyLong_AsLongLongAndOverflow(integer.ptr(), &n.overflow);
    if (n.small == -1 && PyErr_Occurred()) throw py::error_already_set();
    if (n.overflow == 0) {
        n.real = static_cast<double>(n.small);
    } else {
        n.real = PyLong_AsDouble(integer.ptr());
        if (n.real == -1.0 && PyErr_Occurred()) {
            PyErr_Clear();  // beyond a double
            n.real = std::copysign(std::numeric_limits<double>::infinity(), n.overflow);
            n.beyond_double = true;
        }
    }
    n.integer = integer;
    return n;
}

// A raw value on its way into the frame: its bits, or which end of the
// signal's range it overran.
struct RawValue {
    std::uint64_t bits = 0;
    int overrun = 0;  // -1 below the range, +1 above
};

// The columns of decode_rows: signal name -> column, and the masks of
// unscaled multiplexed signals (True where the signal is not selected).
struct Columns {
    py::dict values;
    py::dict masks;
};

// One column of a table as busdb.tables describes it (TableColumn in
// Python): the signal, how its values are made, and the code table it owns.
struct TableColumnEntry {
    busdb::codec::TableColumn column;
    py::object codes = py::none();  // an int32 array of the engine's own, or None
};

struct TableKindName {
    busdb::codec::TableKind kind;
    const char* name;
};
constexpr TableKindName kTableKindNames[] = {{busdb::codec::TableKind::Integer, "integer"},
                                             {busdb::codec::TableKind::Real, "real"},
                                             {busdb::codec::TableKind::Code, "code"},
                                             {busdb::codec::TableKind::Raw, "raw"}};

TableColumnEntry makeTableColumn(std::uint32_t signal, const std::string& kind, std::uint64_t integer_scale,
                                 std::uint64_t integer_offset, double scale, double offset, const py::object& codes,
                                 std::int64_t low) {
    TableColumnEntry entry;
    entry.column.signal = signal;
    bool known = false;
    for (const TableKindName& k : kTableKindNames) {
        if (kind == k.name) {
            entry.column.kind = k.kind;
            known = true;
        }
    }
    if (!known) throw py::value_error("kind must be 'integer', 'real', 'code' or 'raw', not '" + kind + "'");
    entry.column.integer_scale = integer_scale;
    entry.column.integer_offset = integer_offset;
    entry.column.scale = scale;
    entry.column.offset = offset;
    entry.column.low = low;
    if (entry.column.kind == busdb::codec::TableKind::Code) {
        if (codes.is_none()) throw py::value_error("a column of kind 'code' needs its codes");
        // A copy of the engine's own: the caller's array could change under it.
        py::array_t<std::int32_t, py::array::c_style | py::array::forcecast> own(codes);
        if (own.ndim() != 1) throw py::value_error("codes must be a 1-D array");
        entry.codes = py::array_t<std::int32_t>(own.size(), own.data());
        entry.column.code_count = static_cast<std::size_t>(own.size());
    }
    return entry;
}

const char* nameOf(busdb::codec::TableKind kind) {
    for (const TableKindName& k : kTableKindNames)
        if (k.kind == kind) return k.name;
    return "";
}

// The columns of decode_table, in the order asked: values, and Arrow's
// validity bitmap of each column, or None where every row has a value.
struct TableColumns {
    py::list values;
    py::list validity;
    py::list gathered;  // the rows' items of each column asked to be gathered
};

class Message {
public:
    Message(py::str name, std::int64_t length, const std::vector<SignalEntry>& signals) : name_(std::move(name)) {
        std::vector<SignalFormat> formats;
        formats.reserve(signals.size());
        for (const SignalEntry& entry : signals) {
            formats.push_back(entry.format);
            info_.push_back(makeInfo(entry));
        }
        LayoutError error;
        if (!layout_.build(length, std::move(formats), error)) {
            std::string where = "message '" + utf8(name_) + "'";
            if (error.signal >= 0) where += ", signal '" + utf8(info_[error.signal].name) + "'";
            raise(decode_error, where + ": " + error.text);
        }
        length_ = layout_.frameBytes();
    }

    const py::str& name() const { return name_; }
    std::size_t length() const { return length_; }

    py::dict decode(py::handle data, py::handle decode_choices_flag, py::handle scaling_flag) const {
        const bool decode_choices = flag(decode_choices_flag, "decode_choices");
        const bool scaling = flag(scaling_flag, "scaling");
        std::uint8_t frame[kPaddedFrameBytes] = {};
        {
            BytesView bytes(data);
            if (bytes.size() < length_)
                raise(decode_error, "message '" + utf8(name_) + "' is " + std::to_string(length_) +
                                        " bytes long, got " + std::to_string(bytes.size()) + " bytes");
            if (length_) std::memcpy(frame, bytes.data(), length_);
        }
        Scratch scratch(layout_.size());
        layout_.decodeFrame(frame, scratch.bits, scratch.selected);
        py::dict result;
        for (std::size_t i = 0; i < layout_.size(); ++i) {
            if (!scratch.selected[i]) continue;
            py::object value =
                py::reinterpret_steal<py::object>(makeValue(i, scratch.bits[i], decode_choices, scaling));
            if (PyDict_SetItem(result.ptr(), info_[i].name.ptr(), value.ptr()) != 0) throw py::error_already_set();
        }
        return result;
    }

    py::bytes encode(py::handle values, py::handle scaling_flag, py::handle strict_flag) const {
        const bool scaling = flag(scaling_flag, "scaling");
        const bool strict = flag(strict_flag, "strict");
        const py::dict given = valuesDict(values);
        Scratch scratch(layout_.size());
        std::uint64_t* bits = scratch.bits;
        bool* selected = scratch.selected;
        std::uint8_t frame[kPaddedFrameBytes] = {};
        for (std::uint32_t i : layout_.order()) {
            const std::int64_t m = layout_.format(i).multiplexer;
            selected[i] = m < 0 || (selected[m] && layout_.selects(i, bits[m]));
            if (!selected[i]) continue;
            const py::object value = lookup(given, info_[i].name);
            if (!value) raise(encode_error, where(i) + ": no value given");
            const RawValue raw = toRaw(i, value, scaling, strict);
            bits[i] = raw.bits;
            busdb::codec::insertBits(frame, layout_.field(i), raw.bits);
        }
        return py::bytes(reinterpret_cast<const char*>(frame), length_);
    }

    Columns decodeRows(const py::array& payloads, const py::object& rows, py::handle scaling_flag) const {
        const bool scaling = flag(scaling_flag, "scaling");
        busdb::codec::RowSource source = rowSource(payloads);
        const py::array indices = pickRows(source, rows);
        const auto n = static_cast<py::ssize_t>(source.count);
        const auto k = static_cast<py::ssize_t>(layout_.size());
        Columns result;
        std::vector<Column> out(layout_.size());
        // Scaled columns are rows of one block: one allocation, which the
        // allocator backs with huge pages when it is large, so that writing
        // fresh columns costs few page faults.
        py::array_t<double> block = scaling ? py::array_t<double>({k, n}) : py::array_t<double>();
        for (std::size_t i = 0; i < layout_.size(); ++i) {
            py::array column = scaling ? block[py::int_(i)].cast<py::array>() : rawColumn(layout_.format(i).kind, n);
            out[i].data = column.mutable_data();
            out[i].scale = info_[i].scale;
            out[i].offset = info_[i].offset;
            result.values[info_[i].name] = column;
            if (!scaling && layout_.format(i).multiplexer >= 0) {
                py::array_t<bool> mask(n);
                out[i].unselected = reinterpret_cast<std::uint8_t*>(mask.mutable_data());
                result.masks[info_[i].name] = mask;
            }
        }
        bool ok;
        {
            py::gil_scoped_release unlocked;
            ok = busdb::codec::decodeColumns(layout_, source, scaling, out.data());
        }
        if (!ok) throw py::index_error("a row index lies outside the payloads");
        return result;
    }

    // Bytes of decode_table's block for `rows` rows of these columns and
    // gathered columns: each one's values (and validity), every part
    // starting on kTableAlignment.
    std::size_t tableBytes(std::size_t rows, const std::vector<TableColumnEntry>& entries,
                           const std::vector<py::array>& gather) const {
        std::size_t total = 0;
        for (const py::array& column : gather) total += aligned(rows * static_cast<std::size_t>(column.itemsize()));
        for (const TableColumnEntry& entry : entries) {
            checkColumn(entry.column);
            total += aligned(rows * columnDtype(entry.column).itemsize()) + aligned((rows + 7) / 8);
        }
        return total;
    }

    // The columns' values and validity bitmaps, all in one block: `out` (a
    // writable 1-D uint8 array of at least tableBytes) or a new one. A
    // caller decoding many messages gives parts of one large block, which
    // the allocator backs with huge pages, so that fresh columns cost few
    // page faults; the columns keep the block alive.
    TableColumns decodeTable(const py::array& payloads, const py::object& rows, const py::object& lengths,
                             const std::vector<TableColumnEntry>& entries, const std::vector<py::array>& gather,
                             const py::object& out) const {
        busdb::codec::RowSource source = rowSource(payloads);
        const py::array indices = pickRows(source, rows);
        py::array length_array;
        if (!lengths.is_none()) {
            length_array = lengths.cast<py::array>();
            if (length_array.ndim() != 1 || !(length_array.flags() & py::array::c_style) ||
                !length_array.dtype().is(py::dtype::of<std::uint8_t>()))
                throw py::type_error("lengths must be a contiguous 1-D uint8 array");
            if (static_cast<std::size_t>(length_array.shape(0)) != source.total_rows)
                throw py::value_error("lengths must give one length per row of the payloads");
        }
        const std::size_t n = source.count;
        for (const py::array& column : gather) {
            const auto item = static_cast<std::size_t>(column.itemsize());
            if (column.ndim() != 1 || !(column.flags() & py::array::c_style) ||
                (item != 1 && item != 2 && item != 4 && item != 8) ||
                static_cast<std::size_t>(column.shape(0)) != source.total_rows)
                throw py::value_error("a column to gather must be contiguous, of 1-, 2-, 4- or 8-byte items, one per "
                                      "row of the payloads");
        }
        const std::size_t needed = tableBytes(n, entries, gather);
        py::array block = out.is_none() ? py::array_t<std::uint8_t>(static_cast<py::ssize_t>(needed)) : out.cast<py::array>();
        if (block.ndim() != 1 || !(block.flags() & py::array::c_style) || !block.writeable() ||
            !block.dtype().is(py::dtype::of<std::uint8_t>()))
            throw py::type_error("out must be a writable contiguous 1-D uint8 array");
        if (static_cast<std::size_t>(block.shape(0)) < needed)
            throw py::value_error("out holds " + std::to_string(block.shape(0)) + " bytes, the columns need " +
                                  std::to_string(needed));
        auto* memory = static_cast<std::uint8_t*>(block.mutable_data());
        std::vector<busdb::codec::TableColumn> columns;
        std::vector<py::array> values;
        std::vector<py::array> bitmaps;
        std::vector<py::array> gathered;
        std::size_t at = 0;
        for (const py::array& column : gather) {
            gathered.push_back(view(column.dtype(), n, memory + at, block));
            at += aligned(n * static_cast<std::size_t>(column.itemsize()));
        }
        for (const TableColumnEntry& entry : entries) {
            busdb::codec::TableColumn column = entry.column;
            if (column.kind == busdb::codec::TableKind::Code)
                column.codes = static_cast<const std::int32_t*>(entry.codes.cast<py::array>().data());
            const py::dtype dtype = columnDtype(column);
            values.push_back(view(dtype, n, memory + at, block));
            column.data = memory + at;
            at += aligned(n * dtype.itemsize());
            bitmaps.push_back(view(py::dtype::of<std::uint8_t>(), (n + 7) / 8, memory + at, block));
            column.validity = memory + at;
            at += aligned((n + 7) / 8);
            columns.push_back(column);
        }
        bool ok;
        {
            py::gil_scoped_release unlocked;
            const auto* length_data = lengths.is_none() ? nullptr : static_cast<const std::uint8_t*>(length_array.data());
            ok = busdb::codec::decodeTable(layout_, source, length_data, columns.data(), columns.size());
            for (std::size_t g = 0; ok && g < gather.size(); ++g)
                busdb::codec::gatherRows(source, static_cast<const std::uint8_t*>(gather[g].data()),
                                         static_cast<std::size_t>(gather[g].itemsize()),
                                         static_cast<std::uint8_t*>(gathered[g].mutable_data()));
        }
        if (!ok) throw py::index_error("a row index lies outside the payloads");
        TableColumns result;
        for (const py::array& column : gathered) result.gathered.append(column);
        for (std::size_t c = 0; c < columns.size(); ++c) {
            result.values.append(values[c]);
            result.validity.append(columns[c].nulls ? py::object(bitmaps[c]) : py::object(py::none()));
        }
        return result;
    }

private:
    static constexpr std::size_t kTableAlignment = 64;  // Arrow's advice for its buffers

    static std::size_t aligned(std::size_t bytes) {
        return (bytes + kTableAlignment - 1) / kTableAlignment * kTableAlignment;
    }

    // An array of n items over `memory`, which `owner` keeps alive.
    static py::array view(const py::dtype& dtype, std::size_t n, std::uint8_t* memory, const py::array& owner) {
        return py::array(dtype, {static_cast<py::ssize_t>(n)}, {dtype.itemsize()}, memory, owner);
    }

    void checkColumn(const busdb::codec::TableColumn& column) const {
        if (column.signal >= layout_.size())
            throw py::index_error("a table column names signal " + std::to_string(column.signal) + " of " +
                                  std::to_string(layout_.size()));
        if (column.kind == busdb::codec::TableKind::Code) checkCodes(column);
    }

    py::dtype columnDtype(const busdb::codec::TableColumn& column) const {
        switch (column.kind) {
            case busdb::codec::TableKind::Integer:
                return py::dtype::of<std::int64_t>();
            case busdb::codec::TableKind::Real:
                return py::dtype::of<double>();
            case busdb::codec::TableKind::Code:
                return py::dtype::of<std::int32_t>();
            case busdb::codec::TableKind::Raw:
                break;
        }
        switch (layout_.format(column.signal).kind) {
            case ValueKind::Unsigned:
                return py::dtype::of<std::uint64_t>();
            case ValueKind::Signed:
                return py::dtype::of<std::int64_t>();
            case ValueKind::Float32:
                return py::dtype::of<float>();
            case ValueKind::Float64:
                break;
        }
        return py::dtype::of<double>();
    }

    // A code column's table must hold a code for every raw value of its
    // signal, from the smallest (`low`) on.
    void checkCodes(const busdb::codec::TableColumn& column) const {
        const SignalFormat& format = layout_.format(column.signal);
        const bool integer = isInteger(format.kind) && format.length <= kMaxCodedBits;
        const std::int64_t values = integer ? std::int64_t{1} << format.length : 0;
        const std::int64_t low = format.kind == ValueKind::Signed ? -values / 2 : 0;
        if (!integer || static_cast<std::int64_t>(column.code_count) != values || column.low != low)
            throw py::value_error("the codes of a table column must cover its signal's raw values, " +
                                  std::to_string(kMaxCodedBits) + " bits at most");
    }

    static constexpr std::int64_t kMaxCodedBits = 16;

    std::string where(std::size_t i) const {
        return "message '" + utf8(name_) + "', signal '" + utf8(info_[i].name) + "'";
    }

    // The caller's values as a dict: a dict itself, or a new one from any
    // mapping.
    static py::dict valuesDict(py::handle values) {
        if (PyDict_Check(values.ptr())) return py::reinterpret_borrow<py::dict>(values);
        py::dict copy;
        if (PyDict_Merge(copy.ptr(), values.ptr(), 1) != 0) {
            if (!PyErr_ExceptionMatches(PyExc_TypeError) && !PyErr_ExceptionMatches(PyExc_AttributeError))
                throw py::error_already_set();
            PyObject* cause = PyErr_GetRaisedException();
            raiseFrom(PyExc_TypeError, "values must be a mapping of signal names to values, not " + typeName(values),
                      cause);
        }
        return copy;
    }

    // ----- decoding -----

    PyObject* makeValue(std::size_t i, std::uint64_t bits, bool decode_choices, bool scaling) const {
        const SignalInfo& info = info_[i];
        const ValueKind kind = layout_.format(i).kind;
        if (!isInteger(kind)) return PyFloat_FromDouble(floatValue(kind, bits, info, scaling));
        py::object raw = py::reinterpret_steal<py::object>(kind == ValueKind::Signed
                                                               ? PyLong_FromLongLong(static_cast<long long>(bits))
                                                               : PyLong_FromUnsignedLongLong(bits));
        if (!raw) throw py::error_already_set();
        if (decode_choices && !info.choices.is_none()) {
            py::object name = lookup(info.choices, raw);
            if (name) return name.release().ptr();
        }
        if (!scaling || (info.int_scaling && info.int_scale == 1 && info.int_offset == 0)) return raw.release().ptr();
        if (info.int_scaling) return scaleInteger(raw, info);
        const double x = kind == ValueKind::Signed ? static_cast<double>(static_cast<std::int64_t>(bits))
                                                   : static_cast<double>(bits);
        return PyFloat_FromDouble(x * info.scale + info.offset);
    }

    static double floatValue(ValueKind kind, std::uint64_t bits, const SignalInfo& info, bool scaling) {
        double x;
        if (kind == ValueKind::Float32) {
            const auto narrow = static_cast<std::uint32_t>(bits);
            float f;
            std::memcpy(&f, &narrow, sizeof f);
            x = f;
        } else {
            std::memcpy(&x, &bits, sizeof x);
        }
        return scaling ? x * info.scale + info.offset : x;
    }

    // raw * scale + offset in Python integers, which never overflow.
    static PyObject* scaleInteger(const py::object& raw, const SignalInfo& info) {
        py::object product = raw * py::int_(info.int_scale);
        return (product + py::int_(info.int_offset)).release().ptr();
    }

    // ----- encoding -----

    RawValue toRaw(std::size_t i, const py::object& value, bool scaling, bool strict) const {
        const SignalInfo& info = info_[i];
        const ValueKind kind = layout_.format(i).kind;
        if (PyUnicode_Check(value.ptr())) return choiceRaw(i, value, strict);
        const Number number = readNumber(i, value);
        if (scaling && info.scale == 0.0)
            raise(encode_error, where(i) +
                                    ": a signal with scale 0 cannot be encoded from a physical value (its raw value "
                                    "can, with scaling=False)");
        if (strict) checkRange(i, scaling ? number.real : number.real * info.scale + info.offset, value);
        if (!isInteger(kind))
            return floatRaw(i, number, scaling ? info.offset : 0.0, scaling ? info.scale : 1.0, value, strict);
        if (number.integer && (!scaling || (info.int_scaling && info.int_scale == 1)))
            return integerFromInt(i, number, scaling ? info.int_offset : 0, value, strict);
        if (std::isnan(number.real)) {
            if (strict) raise(encode_error, where(i) + ": " + reprOf(value) + " is not a number");
            return {0, 0};
        }
        const double raw = std::nearbyint(scaling ? (number.real - info.offset) / info.scale : number.real);
        return integerFromDouble(i, raw, value, strict);
    }

    // A choice name names a raw value; the range of physical values does not apply.
    RawValue choiceRaw(std::size_t i, const py::object& value, bool strict) const {
        const py::object raw = lookup(info_[i].by_name, value);
        if (!raw)
            raise(encode_error,
                  where(i) + ": " + reprOf(value) + " is not one of its choices " + choiceNames(info_[i].by_name));
        const Number number = fromInt(raw);
        if (isInteger(layout_.format(i).kind)) return integerFromInt(i, number, 0, value, strict);
        return floatRaw(i, number, 0.0, 1.0, value, strict);
    }

    // A number given for signal i: int, float, or what converts to one by
    // __index__ (numpy's integers) or __float__ (numpy's floats, Decimal).
    Number readNumber(std::size_t i, const py::object& value) const {
        PyObject* v = value.ptr();
        if (PyFloat_Check(v)) return realNumber(PyFloat_AS_DOUBLE(v));
        if (PyLong_Check(v)) return fromInt(value);
        if (PyIndex_Check(v)) {
            auto index = py::reinterpret_steal<py::object>(PyNumber_Index(v));
            if (!index) notANumber(i, value);
            Number number = fromInt(index);
            number.owned = std::move(index);
            return number;
        }
        const PyNumberMethods* number = Py_TYPE(v)->tp_as_number;
        if (!number || !number->nb_float) notANumber(i, value);
        const double x = PyFloat_AsDouble(v);
        if (x == -1.0 && PyErr_Occurred()) notANumber(i, value);
        return realNumber(x);
    }

    // A value that is no number: an EncodeError, caused by the conversion's
    // error where there was one. Other errors (KeyboardInterrupt, ...) pass.
    [[noreturn]] void notANumber(std::size_t i, const py::object& value) const {
        if (PyErr_Occurred() && !conversionFailed()) throw py::error_already_set();
        auto cause = py::reinterpret_steal<py::object>(PyErr_GetRaisedException());  // null when there was none
        const std::string text = where(i) + ": " + reprOf(value) + " is not a number or a choice name";
        if (!cause) raise(encode_error, text);
        raiseFrom(encode_error, text, cause.release().ptr());
    }

    // The physical value against the signal's minimum and maximum.
    void checkRange(std::size_t i, double physical, const py::object& value) const {
        const SignalInfo& info = info_[i];
        if (info.minimum && physical < *info.minimum)
            raise(encode_error,
                  where(i) + ": " + reprOf(value) + " is below the minimum " + reprOf(py::float_(*info.minimum)));
        if (info.maximum && physical > *info.maximum)
            raise(encode_error,
                  where(i) + ": " + reprOf(value) + " is above the maximum " + reprOf(py::float_(*info.maximum)));
    }

    // An exact Python int less `offset`: the raw value.
    RawValue integerFromInt(std::size_t i, const Number& integer, std::int64_t offset, const py::object& value,
                            bool strict) const {
        const SignalFormat& format = layout_.format(i);
        std::int64_t raw = 0;
        if (integer.overflow == 0 && subtractExactly(static_cast<std::int64_t>(integer.small), offset, raw))
            return fitInteger(i, raw, value, strict);
        if (integer.overflow > 0 && offset == 0 && format.kind == ValueKind::Unsigned && format.length == 64) {
            const unsigned long long u = PyLong_AsUnsignedLongLong(integer.integer.ptr());
            if (!PyErr_Occurred()) return {u, 0};
            PyErr_Clear();
        }
        const int direction = integer.overflow != 0 ? integer.overflow : (integer.small < 0 ? -1 : 1);
        return overrun(i, direction, value, strict);
    }

    RawValue integerFromDouble(std::size_t i, double raw, const py::object& value, bool strict) const {
        const SignalFormat& format = layout_.format(i);
        const int length = static_cast<int>(format.length);
        const bool is_signed = format.kind == ValueKind::Signed;
        const double low = is_signed ? -std::ldexp(1.0, length - 1) : 0.0;
        const double high = std::ldexp(1.0, is_signed ? length - 1 : length);  // first value too high
        if (raw < low) return overrun(i, -1, value, strict);
        if (raw >= high) return overrun(i, 1, value, strict);
        if (is_signed) return {static_cast<std::uint64_t>(static_cast<std::int64_t>(raw)), 0};
        return {static_cast<std::uint64_t>(raw), 0};
    }

    RawValue fitInteger(std::size_t i, std::int64_t raw, const py::object& value, bool strict) const {
        const SignalFormat& format = layout_.format(i);
        if (format.kind == ValueKind::Signed) {
            const std::int64_t low = format.length == 64 ? std::numeric_limits<std::int64_t>::min()
                                                         : -(std::int64_t{1} << (format.length - 1));
            const std::int64_t high = format.length == 64 ? std::numeric_limits<std::int64_t>::max()
                                                          : (std::int64_t{1} << (format.length - 1)) - 1;
            if (raw < low) return overrun(i, -1, value, strict);
            if (raw > high) return overrun(i, 1, value, strict);
            return {static_cast<std::uint64_t>(raw), 0};
        }
        if (raw < 0) return overrun(i, -1, value, strict);
        if (format.length < 64 && static_cast<std::uint64_t>(raw) >> format.length) return overrun(i, 1, value, strict);
        return {static_cast<std::uint64_t>(raw), 0};
    }

    // A raw value beyond what the bits hold: an error, or clipped to the end.
    RawValue overrun(std::size_t i, int direction, const py::object& value, bool strict) const {
        const SignalFormat& format = layout_.format(i);
        if (strict)
            raise(encode_error, where(i) + ": " + reprOf(value) + " does not fit in " + std::to_string(format.length) +
                                    (format.kind == ValueKind::Signed ? " signed" : " unsigned") + " bits");
        const std::uint64_t all = format.length == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << format.length) - 1;
        if (format.kind == ValueKind::Signed) {
            const std::uint64_t high = all >> 1;  // the largest positive value
            return {direction > 0 ? high : ~high, direction};
        }
        return {direction > 0 ? all : 0, direction};
    }

    // The bits of a float signal's raw value (number - offset) / scale. A
    // finite number whose raw value the float cannot hold is an error, or the
    // largest float of its sign; infinities and NaN given are kept.
    RawValue floatRaw(std::size_t i, const Number& number, double offset, double scale, const py::object& value,
                      bool strict) const {
        const bool single = layout_.format(i).kind == ValueKind::Float32;
        double raw = (number.real - offset) / scale;
        const double limit = single ? std::numeric_limits<float>::max() : std::numeric_limits<double>::max();
        const bool given_finite = number.beyond_double || std::isfinite(number.real);
        if (given_finite && !std::isnan(raw) && std::fabs(raw) > limit) {
            if (strict)
                raise(encode_error, where(i) + ": " + reprOf(value) + " does not fit in a " +
                                        (single ? "single" : "double") + "-precision float");
            raw = std::copysign(limit, raw);
        }
        if (!single) {
            std::uint64_t bits;
            std::memcpy(&bits, &raw, sizeof bits);
            return {bits, 0};
        }
        const auto narrow = static_cast<float>(raw);
        std::uint32_t bits;
        std::memcpy(&bits, &narrow, sizeof bits);
        return {bits, 0};
    }

    // ----- arrays -----

    // The rows to decode (None: all) as the source's row indices; the array
    // returned holds them while they are read.
    static py::array pickRows(busdb::codec::RowSource& source, const py::object& rows) {
        if (rows.is_none()) return py::array();
        py::array indices = rows.cast<py::array>();
        if (indices.ndim() != 1 || !(indices.flags() & py::array::c_style) ||
            !indices.dtype().is(py::dtype::of<std::int64_t>()))
            throw py::type_error("rows must be a contiguous 1-D int64 array");
        source.rows = static_cast<const std::int64_t*>(indices.data());
        source.count = static_cast<std::size_t>(indices.shape(0));
        return indices;
    }

    busdb::codec::RowSource rowSource(const py::array& payloads) const {
        if (payloads.ndim() != 2 || payloads.itemsize() != 1 || payloads.dtype().kind() != 'u')
            throw py::type_error("payloads must be a 2-D uint8 array");
        const py::ssize_t rows = payloads.shape(0);
        const py::ssize_t width = payloads.shape(1);
        // Strides matter only where there are rows to step over and bytes to
        // read (a fresh empty array has strides of 0).
        const py::ssize_t stride = rows > 1 ? payloads.strides(0) : width;
        if (rows > 0 && ((width > 1 && payloads.strides(1) != 1) || stride < width))
            throw py::value_error("payloads must be an array of rows with contiguous bytes, in ascending order");
        busdb::codec::RowSource source;
        source.base = static_cast<const std::uint8_t*>(payloads.data());
        source.total_rows = static_cast<std::size_t>(rows);
        source.stride = static_cast<std::size_t>(stride);
        source.width = static_cast<std::size_t>(width);
        source.count = source.total_rows;
        return source;
    }

    static py::array rawColumn(ValueKind kind, py::ssize_t n) {
        switch (kind) {
            case ValueKind::Unsigned:
                return py::array_t<std::uint64_t>(n);
            case ValueKind::Signed:
                return py::array_t<std::int64_t>(n);
            case ValueKind::Float32:
                return py::array_t<float>(n);
            case ValueKind::Float64:
                break;
        }
        return py::array_t<double>(n);
    }

    py::str name_;
    std::size_t length_ = 0;
    Layout layout_;
    std::vector<SignalInfo> info_;
};

// A log's frames by message: the row indices of message 0's frames, then
// message 1's, ... (each in log order), the frame count of each message, and
// how many frames matched none.
struct FrameGroups {
    py::array_t<std::int64_t> order;
    std::vector<std::size_t> counts;
    std::size_t unknown = 0;
};

// The frame format flags, from an array the caller holds while they are read.
const std::uint8_t* extendedFlags(const py::object& flags, std::size_t n) {
    if (flags.is_none()) return nullptr;
    if (!py::isinstance<py::array>(flags)) throw py::type_error("is_extended_frame must be a bool array or None");
    const auto array = py::reinterpret_borrow<py::array>(flags);
    if (array.ndim() != 1 || !(array.flags() & py::array::c_style) || array.itemsize() != 1 ||
        static_cast<std::size_t>(array.shape(0)) != n)
        throw py::type_error("is_extended_frame must be a contiguous 1-D bool array, one flag per frame");
    return static_cast<const std::uint8_t*>(array.data());
}

FrameGroups groupFrames(const std::vector<MessageKey>& messages, const py::array& frame_ids,
                        const py::object& is_extended_frame) {
    const bool wide = frame_ids.dtype().is(py::dtype::of<std::int64_t>());
    if (frame_ids.ndim() != 1 || !(frame_ids.flags() & py::array::c_style) ||
        !(wide || frame_ids.dtype().is(py::dtype::of<std::uint32_t>())))
        throw py::type_error("frame ids must be a contiguous 1-D int64 or uint32 array");
    const auto n = static_cast<std::size_t>(frame_ids.shape(0));
    const std::uint8_t* extended = extendedFlags(is_extended_frame, n);
    busdb::codec::FrameTable table(messages, extended != nullptr);
    busdb::codec::FrameGroups groups;
    {
        py::gil_scoped_release unlocked;
        if (wide) {
            const auto* ids = static_cast<const std::int64_t*>(frame_ids.data());
            groups = busdb::codec::classifyFrames(table, messages.size(), ids, extended, n);
        } else {
            const auto* ids = static_cast<const std::uint32_t*>(frame_ids.data());
            groups = busdb::codec::classifyFrames(table, messages.size(), ids, extended, n);
        }
    }
    FrameGroups result;
    result.order = py::array_t<std::int64_t>(static_cast<py::ssize_t>(n - groups.unknown));
    {
        std::int64_t* out = result.order.mutable_data();
        py::gil_scoped_release unlocked;
        busdb::codec::orderFrames(groups, out);
    }
    result.counts = std::move(groups.counts);
    result.unknown = groups.unknown;
    return result;
}

MessageKey makeKey(std::int64_t frame_id, bool is_extended_frame, bool j1939) {
    MessageKey key;
    key.frame_id = frame_id;
    key.extended = is_extended_frame;
    key.j1939 = j1939;
    return key;
}

}  // namespace

// Every class of the module loads its objects through InstanceCaster: a call
// on None or on an object that __new__ made without __init__ raises
// TypeError instead of running on no object.
namespace pybind11::detail {
template <>
class type_caster<Message> : public common::python::InstanceCaster<Message> {};
template <>
class type_caster<SignalEntry> : public common::python::InstanceCaster<SignalEntry> {};
template <>
class type_caster<MessageKey> : public common::python::InstanceCaster<MessageKey> {};
template <>
class type_caster<Columns> : public common::python::InstanceCaster<Columns> {};
template <>
class type_caster<FrameGroups> : public common::python::InstanceCaster<FrameGroups> {};
template <>
class type_caster<TableColumnEntry> : public common::python::InstanceCaster<TableColumnEntry> {};
template <>
class type_caster<TableColumns> : public common::python::InstanceCaster<TableColumns> {};
}  // namespace pybind11::detail

PYBIND11_MODULE(_codec, m, py::mod_gil_used()) {
    m.doc() = "Native engine of busdb's frame codec";
    py::module_ errors = py::module_::import("busdb.errors");
    decode_error = errors.attr("DecodeError").ptr();
    encode_error = errors.attr("EncodeError").ptr();
    Py_INCREF(decode_error);
    Py_INCREF(encode_error);
    m.attr("MAX_FRAME_BYTES") = busdb::codec::kMaxFrameBytes;

    py::class_<SignalEntry>(m, "SignalFormat")
        .def(py::init(&makeSignalEntry), py::kw_only(), py::arg("name"), py::arg("start"), py::arg("length"),
             py::arg("big_endian"), py::arg("kind"), py::arg("multiplexer"), py::arg("selectors"), py::arg("scale"),
             py::arg("offset"), py::arg("minimum").none(true), py::arg("maximum").none(true),
             py::arg("choices").none(true))
        .def_readonly("name", &SignalEntry::name)
        .def_property_readonly("start", [](const SignalEntry& s) { return s.format.start; })
        .def_property_readonly("length", [](const SignalEntry& s) { return s.format.length; })
        .def_property_readonly("big_endian", [](const SignalEntry& s) { return s.format.big_endian; })
        .def_property_readonly("kind", [](const SignalEntry& s) { return nameOf(s.format.kind); })
        .def_property_readonly("multiplexer", [](const SignalEntry& s) { return s.format.multiplexer; })
        .def_property_readonly("selectors", [](const SignalEntry& s) { return s.format.selectors; })
        .def_readonly("scale", &SignalEntry::scale)
        .def_readonly("offset", &SignalEntry::offset)
        .def_readonly("minimum", &SignalEntry::minimum)
        .def_readonly("maximum", &SignalEntry::maximum)
        .def_property_readonly("choices", [](const SignalEntry& s) { return ownCopy(s.choices); });

    py::class_<Columns>(m, "Columns").def_readonly("values", &Columns::values).def_readonly("masks", &Columns::masks);

    py::class_<TableColumnEntry>(m, "TableColumn")
        .def(py::init(&makeTableColumn), py::kw_only(), py::arg("signal"), py::arg("kind"),
             py::arg("integer_scale") = 1, py::arg("integer_offset") = 0, py::arg("scale") = 1.0,
             py::arg("offset") = 0.0, py::arg("codes").none(true) = py::none(), py::arg("low") = 0)
        .def_property_readonly("signal", [](const TableColumnEntry& s) { return s.column.signal; })
        .def_property_readonly("kind", [](const TableColumnEntry& s) { return nameOf(s.column.kind); });

    py::class_<TableColumns>(m, "TableColumns")
        .def_readonly("values", &TableColumns::values)
        .def_readonly("validity", &TableColumns::validity)
        .def_readonly("gathered", &TableColumns::gathered);

    py::class_<Message>(m, "Message")
        .def(py::init<py::str, std::int64_t, const std::vector<SignalEntry>&>(), py::arg("name"), py::arg("length"),
             py::arg("signals"))
        .def_property_readonly("name", &Message::name)
        .def_property_readonly("length", &Message::length)
        .def("decode", &Message::decode, py::arg("data"), py::arg("decode_choices"), py::arg("scaling"))
        .def("encode", &Message::encode, py::arg("values"), py::arg("scaling"), py::arg("strict"))
        .def("decode_rows", &Message::decodeRows, py::arg("payloads"), py::arg("rows").none(true), py::arg("scaling"))
        .def("decode_table", &Message::decodeTable, py::arg("payloads"), py::arg("rows").none(true),
             py::arg("lengths").none(true), py::arg("columns"), py::arg("gather") = std::vector<py::array>(),
             py::arg("out").none(true) = py::none())
        .def("table_bytes", &Message::tableBytes, py::arg("rows"), py::arg("columns"),
             py::arg("gather") = std::vector<py::array>());

    py::class_<MessageKey>(m, "MessageKey")
        .def(py::init(&makeKey), py::kw_only(), py::arg("frame_id"), py::arg("is_extended_frame"), py::arg("j1939"))
        .def_readonly("frame_id", &MessageKey::frame_id)
        .def_readonly("is_extended_frame", &MessageKey::extended)
        .def_readonly("j1939", &MessageKey::j1939);

    py::class_<FrameGroups>(m, "FrameGroups")
        .def_readonly("order", &FrameGroups::order)
        .def_readonly("counts", &FrameGroups::counts)
        .def_readonly("unknown", &FrameGroups::unknown);

    m.def("group_frames", &groupFrames, py::arg("messages"), py::arg("frame_ids"),
          py::arg("is_extended_frame").none(true));
    busdb::bindLogs(m);
}
