// busdb._codec: the frame codec's native engine. A `Message` holds one
// message's prepared layout together with the Python objects its results are
// made of (signal names, choice tables), so that a frame is decoded or
// encoded in one call. The bit work lives in layout.h/.cpp.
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
#include <vector>

#include "busdb/native/layout.h"
#include "busdb/native/logs.h"

namespace py = pybind11;
using busdb::codec::Column;
using busdb::codec::Field;
using busdb::codec::kMaxFrameBytes;
using busdb::codec::kPaddedFrameBytes;
using busdb::codec::Layout;
using busdb::codec::LayoutError;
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

std::string reprOf(py::handle h) { return py::repr(h).cast<std::string>(); }

// x - y into `out`; false, leaving `out` alone, where the difference does not
// fit in 64 bits.
bool subtractExactly(std::int64_t x, std::int64_t y, std::int64_t& out) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    if ((y > 0 && x < kMin + y) || (y < 0 && x > kMax + y)) return false;
    out = x - y;
    return true;
}

// What a signal's Python results are made of.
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

bool isIntegral(double x) { return std::isfinite(x) && std::nearbyint(x) == x && std::fabs(x) < 9.0e18; }

bool isInteger(ValueKind kind) { return kind == ValueKind::Unsigned || kind == ValueKind::Signed; }

// A Python object that owns a new reference, released on scope exit.
struct Owned {
    PyObject* p;
    explicit Owned(PyObject* o) : p(o) {
        if (!p) throw py::error_already_set();
    }
    ~Owned() { Py_XDECREF(p); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    PyObject* release() {
        PyObject* o = p;
        p = nullptr;
        return o;
    }
};

// Bytes of a bytes-like object, held for the object's scope.
class BytesView {
public:
    explicit BytesView(py::handle data) {
        if (PyBytes_Check(data.ptr())) {
            ptr_ = reinterpret_cast<const std::uint8_t*>(PyBytes_AS_STRING(data.ptr()));
            size_ = static_cast<std::size_t>(PyBytes_GET_SIZE(data.ptr()));
            return;
        }
        if (PyObject_GetBuffer(data.ptr(), &view_, PyBUF_C_CONTIGUOUS) != 0) throw py::error_already_set();
        held_ = true;
        ptr_ = static_cast<const std::uint8_t*>(view_.buf);
        size_ = static_cast<std::size_t>(view_.len);
    }
    ~BytesView() {
        if (held_) PyBuffer_Release(&view_);
    }
    BytesView(const BytesView&) = delete;
    BytesView& operator=(const BytesView&) = delete;
    const std::uint8_t* data() const { return ptr_; }
    std::size_t size() const { return size_; }

private:
    Py_buffer view_{};
    bool held_ = false;
    const std::uint8_t* ptr_ = nullptr;
    std::size_t size_ = 0;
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

// A raw value on its way into the frame: its bits, or which end of the
// signal's range it overran.
struct RawValue {
    std::uint64_t bits = 0;
    int overrun = 0;  // -1 below the range, +1 above
};

class Message {
public:
    Message(std::string name, std::size_t length, py::list signals) : name_(std::move(name)), state_(signals) {
        std::vector<SignalFormat> formats;
        for (py::handle item : signals) {
            auto t = item.cast<py::tuple>();
            if (t.size() != 12) throw py::value_error("a signal is described by 12 fields");
            SignalFormat format;
            format.start = t[1].cast<std::int64_t>();
            format.length = t[2].cast<int>();
            format.big_endian = t[3].cast<bool>();
            format.kind = static_cast<ValueKind>(t[4].cast<int>() & 3);
            format.multiplexer = t[5].cast<int>();
            format.selectors = t[6].cast<std::vector<std::int64_t>>();
            formats.push_back(std::move(format));
            info_.push_back(makeInfo(t, formats.back().kind));
        }
        length_ = length;
        LayoutError error;
        if (!layout_.build(length, std::move(formats), error)) {
            std::string where = "message '" + name_ + "'";
            if (error.signal >= 0) where += ", signal '" + info_[error.signal].name.cast<std::string>() + "'";
            raise(decode_error, where + ": " + error.text);
        }
    }

    const std::string& name() const { return name_; }
    std::size_t length() const { return length_; }
    py::list state() const { return state_; }

    py::dict decode(py::handle data, bool decode_choices, bool scaling) const {
        BytesView bytes(data);
        if (bytes.size() < length_)
            raise(decode_error, "message '" + name_ + "' is " + std::to_string(length_) + " bytes long, got " +
                                    std::to_string(bytes.size()) + " bytes");
        std::uint8_t frame[kPaddedFrameBytes] = {};
        std::memcpy(frame, bytes.data(), length_);
        Scratch scratch(layout_.size());
        layout_.decodeFrame(frame, scratch.bits, scratch.selected);
        Owned result(PyDict_New());
        for (std::size_t i = 0; i < layout_.size(); ++i) {
            if (!scratch.selected[i]) continue;
            Owned value(makeValue(i, scratch.bits[i], decode_choices, scaling));
            if (PyDict_SetItem(result.p, info_[i].name.ptr(), value.p) != 0) throw py::error_already_set();
        }
        return py::reinterpret_steal<py::dict>(result.release());
    }

    py::bytes encode(py::handle values, bool scaling, bool strict) const {
        py::dict given = PyDict_Check(values.ptr()) ? py::reinterpret_borrow<py::dict>(values) : py::dict(py::reinterpret_borrow<py::object>(values));
        Scratch scratch(layout_.size());
        std::uint64_t* bits = scratch.bits;
        bool* selected = scratch.selected;
        std::uint8_t frame[kPaddedFrameBytes] = {};
        for (std::uint32_t i : layout_.order()) {
            const int m = layout_.format(i).multiplexer;
            selected[i] = m < 0 || (selected[m] && layout_.selects(i, static_cast<std::int64_t>(bits[m])));
            if (!selected[i]) continue;
            PyObject* value = PyDict_GetItemWithError(given.ptr(), info_[i].name.ptr());
            if (!value) {
                if (PyErr_Occurred()) throw py::error_already_set();
                raise(encode_error, where(i) + ": no value given");
            }
            const RawValue raw = toRaw(i, py::handle(value), scaling, strict);
            bits[i] = raw.bits;
            busdb::codec::insertBits(frame, layout_.field(i), raw.bits);
        }
        return py::bytes(reinterpret_cast<const char*>(frame), length_);
    }

    std::pair<py::dict, py::dict> decodeRows(py::array payloads, py::object rows, bool scaling) const {
        busdb::codec::RowSource source = rowSource(payloads);
        py::array indices;
        if (!rows.is_none()) {
            indices = rows.cast<py::array>();
            if (indices.ndim() != 1 || !(indices.flags() & py::array::c_style) ||
                !indices.dtype().is(py::dtype::of<std::int64_t>()))
                throw py::type_error("rows must be a contiguous 1-D int64 array");
            source.rows = static_cast<const std::int64_t*>(indices.data());
            source.count = static_cast<std::size_t>(indices.shape(0));
        }
        const auto n = static_cast<py::ssize_t>(source.count);
        const auto k = static_cast<py::ssize_t>(layout_.size());
        py::dict columns;
        py::dict masks;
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
            columns[info_[i].name] = column;
            if (!scaling && layout_.format(i).multiplexer >= 0) {
                py::array_t<bool> mask(n);
                out[i].unselected = reinterpret_cast<std::uint8_t*>(mask.mutable_data());
                masks[info_[i].name] = mask;
            }
        }
        bool ok;
        {
            py::gil_scoped_release unlocked;
            ok = busdb::codec::decodeColumns(layout_, source, scaling, out.data());
        }
        if (!ok) throw py::index_error("a row index lies outside the payloads");
        return {columns, masks};
    }

private:
    static SignalInfo makeInfo(const py::tuple& t, ValueKind kind) {
        SignalInfo info;
        info.name = t[0].cast<py::str>();
        info.scale = t[7].cast<double>();
        info.offset = t[8].cast<double>();
        if (!t[9].is_none()) info.minimum = t[9].cast<double>();
        if (!t[10].is_none()) info.maximum = t[10].cast<double>();
        info.int_scaling = isInteger(kind) && isIntegral(info.scale) && isIntegral(info.offset);
        if (info.int_scaling) {
            info.int_scale = static_cast<std::int64_t>(info.scale);
            info.int_offset = static_cast<std::int64_t>(info.offset);
        }
        info.choices = t[11].is_none() ? py::object(py::none()) : py::object(py::dict(t[11]));
        // A name given to several raw values encodes as the first of them.
        if (!info.choices.is_none())
            for (auto item : info.choices.cast<py::dict>())
                if (!info.by_name.contains(item.second)) info.by_name[item.second] = item.first;
        return info;
    }

    std::string where(std::size_t i) const {
        return "message '" + name_ + "', signal '" + info_[i].name.cast<std::string>() + "'";
    }

    // ----- decoding -----

    PyObject* makeValue(std::size_t i, std::uint64_t bits, bool decode_choices, bool scaling) const {
        const SignalInfo& info = info_[i];
        const ValueKind kind = layout_.format(i).kind;
        if (!isInteger(kind)) return PyFloat_FromDouble(floatValue(kind, bits, info, scaling));
        Owned raw(kind == ValueKind::Signed ? PyLong_FromLongLong(static_cast<long long>(bits))
                                            : PyLong_FromUnsignedLongLong(bits));
        if (decode_choices && !info.choices.is_none()) {
            PyObject* name = PyDict_GetItemWithError(info.choices.ptr(), raw.p);
            if (name) return Py_NewRef(name);
            if (PyErr_Occurred()) throw py::error_already_set();
        }
        if (!scaling || (info.int_scaling && info.int_scale == 1 && info.int_offset == 0)) return raw.release();
        if (info.int_scaling) return scaleInteger(raw.p, info);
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
    static PyObject* scaleInteger(PyObject* raw, const SignalInfo& info) {
        Owned scale(PyLong_FromLongLong(info.int_scale));
        Owned offset(PyLong_FromLongLong(info.int_offset));
        Owned product(PyNumber_Multiply(raw, scale.p));
        return PyNumber_Add(product.p, offset.p);
    }

    // ----- encoding -----

    RawValue toRaw(std::size_t i, py::handle value, bool scaling, bool strict) const {
        const SignalInfo& info = info_[i];
        const SignalFormat& format = layout_.format(i);
        if (PyUnicode_Check(value.ptr())) {
            PyObject* raw = PyDict_GetItemWithError(info.by_name.ptr(), value.ptr());
            if (!raw) {
                if (PyErr_Occurred()) throw py::error_already_set();
                raise(encode_error, where(i) + ": " + reprOf(value) + " is not one of its choices");
            }
            // A choice names a raw value; the range of physical values does not apply.
            return isInteger(format.kind) ? integerFromInt(i, py::handle(raw), false, strict)
                                        : floatBits(i, PyFloat_AsDouble(raw), value, false, strict);
        }
        if (!PyNumber_Check(value.ptr()))
            raise(encode_error, where(i) + ": " + reprOf(value) + " is not a number or a choice name");
        if (!PyLong_Check(value.ptr()) && !PyFloat_Check(value.ptr()) && PyIndex_Check(value.ptr())) {
            // Integers of other types (numpy's) take the exact path of Python ints.
            py::object index = py::reinterpret_steal<py::object>(PyNumber_Index(value.ptr()));
            if (!index) throw py::error_already_set();
            return toRaw(i, index, scaling, strict);
        }
        if (!isInteger(format.kind)) {
            const double x = PyFloat_AsDouble(value.ptr());
            if (x == -1.0 && PyErr_Occurred()) throw py::error_already_set();
            if (strict && scaling) checkRange(i, x, value);
            return floatBits(i, scaling ? (x - info.offset) / info.scale : x, value, !scaling, strict);
        }
        const bool exact = PyLong_Check(value.ptr()) && (!scaling || (info.int_scaling && info.int_scale == 1));
        if (exact) {
            if (strict && scaling) checkRange(i, PyLong_AsDouble(value.ptr()), value);
            return integerFromInt(i, value, scaling, strict, !scaling);
        }
        const double x = PyFloat_AsDouble(value.ptr());
        if (x == -1.0 && PyErr_Occurred()) throw py::error_already_set();
        if (strict && scaling) checkRange(i, x, value);
        const double raw = scaling ? std::nearbyint((x - info.offset) / info.scale) : std::nearbyint(x);
        return integerFromDouble(i, raw, value, strict, !scaling);
    }

    // The physical value against the signal's minimum and maximum.
    void checkRange(std::size_t i, double physical, py::handle value) const {
        const SignalInfo& info = info_[i];
        if (info.minimum && physical < *info.minimum)
            raise(encode_error, where(i) + ": " + reprOf(value) + " is below the minimum " + reprOf(py::float_(*info.minimum)));
        if (info.maximum && physical > *info.maximum)
            raise(encode_error, where(i) + ": " + reprOf(value) + " is above the maximum " + reprOf(py::float_(*info.maximum)));
    }

    // Unscaled raw values still have a physical value that must lie in range.
    void checkRawRange(std::size_t i, double raw, py::handle value) const {
        checkRange(i, raw * info_[i].scale + info_[i].offset, value);
    }

    // An exact Python int: the raw value itself, or the physical value of a
    // signal whose scale is 1 and offset an integer.
    RawValue integerFromInt(std::size_t i, py::handle value, bool scaled, bool strict, bool check_raw = false) const {
        const SignalFormat& format = layout_.format(i);
        const std::int64_t offset = scaled ? info_[i].int_offset : 0;
        int overflow = 0;
        const long long x = PyLong_AsLongLongAndOverflow(value.ptr(), &overflow);
        if (x == -1 && PyErr_Occurred()) throw py::error_already_set();
        if (strict && check_raw) checkRawRange(i, PyLong_AsDouble(value.ptr()), value);
        std::int64_t raw = 0;
        if (overflow == 0 && subtractExactly(static_cast<std::int64_t>(x), offset, raw))
            return fitInteger(i, raw, value, strict);
        if (overflow > 0 && offset == 0 && format.kind == ValueKind::Unsigned && format.length == 64) {
            const unsigned long long u = PyLong_AsUnsignedLongLong(value.ptr());
            if (!PyErr_Occurred()) return {u, 0};
            PyErr_Clear();
        }
        const int direction = overflow != 0 ? overflow : (x < 0 ? -1 : 1);
        return overrun(i, direction, value, strict);
    }

    RawValue integerFromDouble(std::size_t i, double raw, py::handle value, bool strict, bool check_raw) const {
        const SignalFormat& format = layout_.format(i);
        if (std::isnan(raw)) {
            if (strict) raise(encode_error, where(i) + ": " + reprOf(value) + " is not a number");
            return {0, 0};
        }
        if (strict && check_raw) checkRawRange(i, raw, value);
        const bool is_signed = format.kind == ValueKind::Signed;
        const double low = is_signed ? -std::ldexp(1.0, format.length - 1) : 0.0;
        const double high = std::ldexp(1.0, is_signed ? format.length - 1 : format.length);  // first value too high
        if (raw < low) return overrun(i, -1, value, strict);
        if (raw >= high) return overrun(i, 1, value, strict);
        if (is_signed) return {static_cast<std::uint64_t>(static_cast<std::int64_t>(raw)), 0};
        return {static_cast<std::uint64_t>(raw), 0};
    }

    RawValue fitInteger(std::size_t i, std::int64_t raw, py::handle value, bool strict) const {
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
    RawValue overrun(std::size_t i, int direction, py::handle value, bool strict) const {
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

    RawValue floatBits(std::size_t i, double raw, py::handle value, bool check_raw, bool strict) const {
        if (strict && check_raw) checkRawRange(i, raw, value);
        if (layout_.format(i).kind == ValueKind::Float64) {
            std::uint64_t bits;
            std::memcpy(&bits, &raw, sizeof bits);
            return {bits, 0};
        }
        const double limit = std::numeric_limits<float>::max();
        if (std::isfinite(raw) && std::fabs(raw) > limit) {
            if (strict) raise(encode_error, where(i) + ": " + reprOf(value) + " does not fit in a single-precision float");
            raw = std::copysign(limit, raw);
        }
        const auto narrow = static_cast<float>(raw);
        std::uint32_t bits;
        std::memcpy(&bits, &narrow, sizeof bits);
        return {bits, 0};
    }

    // ----- arrays -----

    busdb::codec::RowSource rowSource(const py::array& payloads) const {
        if (payloads.ndim() != 2 || payloads.itemsize() != 1 || payloads.dtype().kind() != 'u')
            throw py::type_error("payloads must be a 2-D uint8 array");
        const py::ssize_t rows = payloads.shape(0);
        const py::ssize_t width = payloads.shape(1);
        const py::ssize_t stride = rows > 1 ? payloads.strides(0) : width;
        if ((width > 1 && payloads.strides(1) != 1) || stride < width)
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

    std::string name_;
    std::size_t length_ = 0;
    py::list state_;
    Layout layout_;
    std::vector<SignalInfo> info_;
};

// Row indices of each message's frames in a log: (order, counts, unknown).
py::tuple groupFrames(const std::vector<std::uint64_t>& message_ids, py::array frame_ids) {
    if (frame_ids.ndim() != 1 || !(frame_ids.flags() & py::array::c_style) ||
        !frame_ids.dtype().is(py::dtype::of<std::int64_t>()))
        throw py::type_error("frame ids must be a contiguous 1-D int64 array");
    const auto* ids = static_cast<const std::int64_t*>(frame_ids.data());
    const auto n = static_cast<std::size_t>(frame_ids.shape(0));
    busdb::codec::FrameTable table(message_ids);
    busdb::codec::FrameGroups groups;
    {
        py::gil_scoped_release unlocked;
        groups = busdb::codec::classifyFrames(table, message_ids.size(), ids, n);
    }
    py::array_t<std::int64_t> order(static_cast<py::ssize_t>(n - groups.unknown));
    {
        std::int64_t* out = order.mutable_data();
        py::gil_scoped_release unlocked;
        busdb::codec::orderFrames(groups, out);
    }
    return py::make_tuple(order, py::cast(groups.counts), groups.unknown);
}

}  // namespace

PYBIND11_MODULE(_codec, m, py::mod_gil_used()) {
    m.doc() = "Native engine of busdb's frame codec";
    py::module_ errors = py::module_::import("busdb.errors");
    decode_error = errors.attr("DecodeError").ptr();
    encode_error = errors.attr("EncodeError").ptr();
    Py_INCREF(decode_error);
    Py_INCREF(encode_error);
    m.attr("MAX_FRAME_BYTES") = kMaxFrameBytes;

    py::class_<Message>(m, "Message")
        .def(py::init<std::string, std::size_t, py::list>(), py::arg("name"), py::arg("length"), py::arg("signals"))
        .def_property_readonly("name", &Message::name)
        .def_property_readonly("length", &Message::length)
        .def("decode", &Message::decode, py::arg("data"), py::arg("decode_choices"), py::arg("scaling"))
        .def("encode", &Message::encode, py::arg("values"), py::arg("scaling"), py::arg("strict"))
        .def("decode_rows", &Message::decodeRows, py::arg("payloads"), py::arg("rows"), py::arg("scaling"))
        .def(py::pickle([](const Message& message) { return py::make_tuple(message.name(), message.length(), message.state()); },
                        [](const py::tuple& t) {
                            return Message(t[0].cast<std::string>(), t[1].cast<std::size_t>(), t[2].cast<py::list>());
                        }));
    m.def("group_frames", &groupFrames, py::arg("message_ids"), py::arg("frame_ids"));
    busdb::bindLogs(m);
}
