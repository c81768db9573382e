// One description per record class, from which both modules derive the
// class's Python attributes and its text form.
//
// A binding file describes each record by specialising Description: the
// class name and a tuple of fields in attribute order. Each field names its
// attribute and its member; `field` shows it in the text form, `hidden` binds
// it without showing it, and `count` shows the number of elements of a list
// without binding anything (the "messages_count" of a DBC file). Members the
// description leaves out exist only in C++.
//
// How a value is written in a text form follows from its C++ type, the same
// way in both modules:
//   text (a string, a string view, the shared file name)  between single quotes, raw
//   char                                                  between single quotes
//   bool                                                  True / False
//   integer                                               decimal
//   double                                                as the C++ streams write it (appendReal)
//   enumeration                                           Python's repr() of the member
//   optional, list of numbers                             Python's repr() of what the attribute returns
//   described record                                      its own text form
//   list of texts or records                              "[" elements as above, ", " between "]"
// No record is ever copied into a Python object to be written.
#pragma once

#include <pybind11/pybind11.h>

#include <charconv>
#include <cstddef>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "common/arena.h"
#include "common/diagnostic.h"
#include "common/python/text.h"

namespace common::python {

namespace py = pybind11;

// Specialised by each binding for each of its record classes:
//   static constexpr const char* name;  the Python class name, which opens the text form
//   static constexpr auto fields;       a std::tuple of field / hidden / count, in attribute order
template <class Record>
struct Description;

template <class Record, class T>
struct Field {
    const char* name;
    T Record::*member;
    bool shown;
};

template <class Record, class T>
struct Count {
    const char* name;
    T Record::*list;
};

template <class Record, class T>
constexpr Field<Record, T> field(const char* name, T Record::*member) {
    return {name, member, true};
}

template <class Record, class T>
constexpr Field<Record, T> hidden(const char* name, T Record::*member) {
    return {name, member, false};
}

template <class Record, class T>
constexpr Count<Record, T> count(const char* name, T Record::*list) {
    return {name, list};
}

template <class T, class = void>
struct IsDescribed : std::false_type {};
template <class T>
struct IsDescribed<T, std::void_t<decltype(Description<T>::fields)>> : std::true_type {};

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
void appendValue(std::string& out, const T& value);

template <class Record>
void appendRecord(std::string& out, const Record& record);

template <class Record, class T>
void appendField(std::string& out, const Record& record, const Field<Record, T>& f, bool& first) {
    if (!f.shown) return;
    if (!first) out += ", ";
    first = false;
    out += f.name;
    out += '=';
    appendValue(out, record.*f.member);
}

template <class Record, class T>
void appendField(std::string& out, const Record& record, const Count<Record, T>& c, bool& first) {
    if (!first) out += ", ";
    first = false;
    out += c.name;
    out += '=';
    appendValue(out, static_cast<std::size_t>(std::size(record.*c.list)));
}

// "<Name>(" + the shown fields as "name=value", ", " between them + ")".
template <class Record>
void appendRecord(std::string& out, const Record& record) {
    out += Description<Record>::name;
    out += '(';
    bool first = true;
    std::apply([&](const auto&... f) { (appendField(out, record, f, first), ...); }, Description<Record>::fields);
    out += ')';
}

template <class Record>
std::string recordText(const Record& record) {
    std::string out;
    appendRecord(out, record);
    return out;
}

template <class T>
void appendValue(std::string& out, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        out += value ? "True" : "False";
    } else if constexpr (std::is_same_v<T, char>) {
        out += '\'';
        out += value;
        out += '\'';
    } else if constexpr (std::is_enum_v<T>) {
        appendPythonRepr(out, py::cast(value));
    } else if constexpr (std::is_integral_v<T>) {
        char buffer[24];
        out.append(buffer, std::to_chars(buffer, buffer + sizeof buffer, value).ptr);
    } else if constexpr (std::is_floating_point_v<T>) {
        appendReal(out, value);
    } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
        out += '\'';
        out += std::string_view(value);
        out += '\'';
    } else if constexpr (std::is_same_v<T, SharedString>) {
        appendValue(out, value.str());
    } else if constexpr (IsDescribed<T>::value) {
        appendRecord(out, value);
    } else if constexpr (IsOptional<T>::value) {
        appendPythonRepr(out, py::cast(value));  // None for an absent value
    } else if constexpr (std::is_arithmetic_v<std::decay_t<decltype(*std::begin(value))>>) {
        appendPythonRepr(out, py::cast(value));  // floats in Python's shortest form
    } else {
        out += '[';
        bool first = true;
        for (const auto& element : value) {
            if (!first) out += ", ";
            first = false;
            appendValue(out, element);
        }
        out += ']';
    }
}

template <class Class, class Record, class T>
void defField(Class& cls, const Field<Record, T>& f) {
    cls.def_readonly(f.name, f.member);
}

template <class Class, class Record, class T>
void defField(Class&, const Count<Record, T>&) {}

// The attributes of a described class, read-only, in description order, and
// its text form as __repr__ and __str__.
template <class Record, class... Options>
void defRecord(py::class_<Record, Options...>& cls) {
    std::apply([&](const auto&... f) { (defField(cls, f), ...); }, Description<Record>::fields);
    defText<Record>(cls, &recordText<Record>);
}

}  // namespace common::python

namespace pybind11::detail {
// Every described class (the records of both modules, Diagnostic) loads its
// objects through InstanceCaster, so that no call from Python runs on None
// or on an object that holds no record.
template <class T>
class type_caster<T, std::enable_if_t<common::python::IsDescribed<T>::value>>
    : public common::python::InstanceCaster<T> {};

// A list field reads as a new Python list on every read, as a vector would:
// record elements refer into the parent and keep it alive (the
// reference-internal policy and parent of def_readonly are passed on to each
// element), other elements are converted.
template <class T>
struct type_caster<common::List<T>> {
    using ElementCaster = make_caster<T>;
    PYBIND11_TYPE_CASTER(common::List<T>, io_name("collections.abc.Sequence", "list") + const_name("[") +
                                              ElementCaster::name + const_name("]"));
    static handle cast(const common::List<T>& source, return_value_policy policy, handle parent) {
        list out(source.size());
        Py_ssize_t index = 0;
        for (const T& element : source) {
            object item = reinterpret_steal<object>(ElementCaster::cast(element, policy, parent));
            if (!item) return handle();
            PyList_SET_ITEM(out.ptr(), index++, item.release().ptr());
        }
        return out.release();
    }
    bool load(handle, bool) { return false; }
};

// The file name of a diagnostic reads as a str, decoded as strict UTF-8.
template <>
struct type_caster<common::SharedString> {
    PYBIND11_TYPE_CASTER(common::SharedString, const_name("str"));
    static handle cast(const common::SharedString& source, return_value_policy policy, handle parent) {
        return make_caster<std::string>::cast(source.str(), policy, parent);
    }
    bool load(handle, bool) { return false; }
};
}  // namespace pybind11::detail

namespace common::python {

// One field per line, as in the modules' descriptions.
// clang-format off
template <>
struct Description<Diagnostic> {
    static constexpr const char* name = "Diagnostic";
    static constexpr auto fields = std::make_tuple(
        field("severity", &Diagnostic::severity),
        field("file", &Diagnostic::file),
        field("line", &Diagnostic::line),
        field("column", &Diagnostic::column),
        field("message", &Diagnostic::message));
};
// clang-format on

// Registers Diagnostic and its Severity. Both modules register the same C++
// types, so each registers them module-local: tamsil and ferrow can then be
// imported side by side, each returning its own Diagnostic class.
inline void bindDiagnostic(py::module_& m) {
    py::class_<Diagnostic> cls(m, "Diagnostic", py::module_local());
    py::enum_<Diagnostic::Severity> severity(cls, "Severity", py::module_local());
    severity.value("Error", Diagnostic::Severity::Error)
        .value("Warning", Diagnostic::Severity::Warning)
        .value("Info", Diagnostic::Severity::Info)
        .export_values();
    defStrictEquality(severity);
    defRecord(cls);
}

}  // namespace common::python
