// busdb._codec's log readers (logs.cpp), registered by the module.
#pragma once

#include <pybind11/pybind11.h>

namespace busdb {

void bindLogs(pybind11::module_& m);

}  // namespace busdb
