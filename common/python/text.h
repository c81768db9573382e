// Low-level pieces of both extension modules: number and repr writers of the
// text forms, the text form as __repr__ and __str__, strict enumeration
// equality, the open-error translation and how objects load from Python.
// Header-only: each module compiles its own copy.
#pragma once

#include <pybind11/pybind11.h>

#include <charconv>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "common/diagnostic.h"
#include "common/text.h"

namespace common::python {

namespace py = pybind11;

// A double as the standard streams write it by default: general format, six
// significant digits, no trailing zeros ("1", "0.01", "1e-05", "1.23457e+06").
inline void appendReal(std::string& out, double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    out.append(buffer, result.ptr);
}

// Python's repr() of an object, as UTF-8 bytes.
inline void appendPythonRepr(std::string& out, const py::handle& object) {
    out += py::repr(object).cast<std::string>();
}

// Gives a record class its text form, the text decoded as strict UTF-8, as
// both __repr__ and __str__: the two are equal by definition, and str() of a
// big root must cost no more than repr(), without a copy of the record.
template <class Record, class Class>
void defText(Class& cls, std::string (*text)(const Record&)) {
    const auto repr = [text](const Record& self) {
        const std::string bytes = text(self);
        return py::str(bytes.data(), bytes.size());
    };
    cls.def("__repr__", repr);
    cls.def("__str__", repr);
}

// Makes == and != of a classic enumeration hold only within its own class.
// pybind11 lets a module-local type convert from another module that binds the
// same C++ type, so its generated __eq__ would find tamsil's and ferrow's
// Severity.Error equal although they are two classes.
template <class Enum>
void defStrictEquality(py::enum_<Enum>& cls) {
    const auto same = [](const py::object& self, const py::object& other) {
        return py::type::handle_of(self).is(py::type::handle_of(other)) && py::int_(self).equal(py::int_(other));
    };
    cls.attr("__eq__") =
        py::cpp_function(same, py::name("__eq__"), py::is_method(cls), py::arg("other"), py::pos_only());
    cls.attr("__ne__") =
        py::cpp_function([same](const py::object& self, const py::object& other) { return !same(self, other); },
                         py::name("__ne__"), py::is_method(cls), py::arg("other"), py::pos_only());
}

// The only error the readers raise is OpenError, "Cannot open file " + the
// name as given, and a name passed as bytes need not be UTF-8. Its
// undecodable bytes reach Python as surrogate escapes, as os.fsdecode shows
// such names, so the RuntimeError stays a RuntimeError instead of a
// UnicodeDecodeError. The text comes from message(), since what() ends at a
// NUL byte in the name.
inline void translateOpenErrors() {
    py::register_local_exception_translator([](std::exception_ptr error) {
        try {
            std::rethrow_exception(error);
        } catch (const OpenError& e) {
            const std::string& message = e.message();
            const auto text = py::reinterpret_steal<py::object>(
                PyUnicode_DecodeUTF8(message.data(), static_cast<Py_ssize_t>(message.size()), "surrogateescape"));
            if (text) PyErr_SetObject(PyExc_RuntimeError, text.ptr());
        }
    });
}

// How both modules load an object of one of their classes from Python, self
// above all. pybind11's own loading takes None as a null pointer (a method
// bound from a member function pointer then runs on nullptr), takes the other
// module's object of a module-local class through its foreign loader, and
// allocates an uninitialised C++ object for an instance that __new__ made
// without __init__, which is then read as a record or a parser. This loading
// takes an instance of this module's class (or of a Python subclass of it)
// only, and raises TypeError for one that holds no C++ object. Every
// described class gets it (common/python/records.h); each module gives it to
// its parser class.
template <class T>
class InstanceCaster : public py::detail::type_caster_base<T> {
public:
    bool load(py::handle source, bool convert) {
        const py::detail::type_info* type = this->typeinfo;
        if (!type || !source || !PyObject_TypeCheck(source.ptr(), type->type)) return false;
        const auto held = reinterpret_cast<py::detail::instance*>(source.ptr())->get_value_and_holder(type, false);
        if (!held.inst) return false;  // not found; a PyObject_TypeCheck match always is
        if (!held) {
            throw py::type_error(std::string(Py_TYPE(source.ptr())->tp_name) +
                                 " object holds no value: it was made by __new__ without __init__");
        }
        return py::detail::type_caster_base<T>::load(source, convert);
    }
};

}  // namespace common::python

namespace pybind11::detail {
// The content given to a parser. A str (its UTF-8 form, which the str keeps)
// and bytes are borrowed, not copied: the text holds a reference to the
// object, released under the GIL when the parser and every result of it are
// gone. Both are immutable and end in a NUL byte. A bytearray can change
// after the call, so its bytes are copied. Anything else is refused, as a
// std::string parameter refuses it.
template <>
struct type_caster<common::Text> {
    PYBIND11_TYPE_CASTER(common::Text, const_name("str"));
    bool load(handle source, bool) {
        if (!source) return false;
        PyObject* object = source.ptr();
        if (PyByteArray_Check(object)) {
            value = common::Text(
                std::string(PyByteArray_AS_STRING(object), static_cast<std::size_t>(PyByteArray_GET_SIZE(object))));
            return true;
        }
        const char* bytes = nullptr;
        Py_ssize_t size = 0;
        if (PyUnicode_Check(object)) {
            bytes = PyUnicode_AsUTF8AndSize(object, &size);
            if (!bytes) {
                PyErr_Clear();
                return false;
            }
        } else if (PyBytes_Check(object)) {
            bytes = PyBytes_AS_STRING(object);
            size = PyBytes_GET_SIZE(object);
        } else {
            return false;
        }
        Py_INCREF(object);
        value = common::Text(std::string_view(bytes, static_cast<std::size_t>(size)),
                             std::shared_ptr<const void>(object, [](const void* held) {
                                 if (!Py_IsInitialized()) return;
                                 const gil_scoped_acquire gil;
                                 Py_DECREF(static_cast<PyObject*>(const_cast<void*>(held)));
                             }));
        return true;
    }
    static handle cast(const common::Text&, return_value_policy, handle) = delete;
};
}  // namespace pybind11::detail
