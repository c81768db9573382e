#include <pybind11/pybind11.h>

#include "common/python/text.h"

namespace py = pybind11;

PYBIND11_MODULE(ferrow, m, py::mod_gil_used()) {
    m.doc() = "C++ NCF Parser extension for Python";
    common::python::bindDiagnostic(m);
}
