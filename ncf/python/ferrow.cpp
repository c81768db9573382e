// The ferrow extension module: NcfParser and the NCF records as Python classes.
//
// Records have no Python constructor and only read-only attributes, derived
// with their text forms from one description per record. Nested
// records and the elements of record lists come back as references into their
// parent object and keep it alive; every other value is converted on each read
// (lists rebuilt, text decoded as strict UTF-8, absent optionals as None).
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <string>

#include "common/python/records.h"
#include "common/python/text.h"
#include "ncf/parser.h"
#include "ncf/records.h"

namespace py = pybind11;

// The parser loads its objects as the records do (common/python/records.h),
// so that no call from Python runs on None or on a parser __new__ made
// without __init__.
namespace pybind11::detail {
template <>
class type_caster<ncf::NcfParser> : public common::python::InstanceCaster<ncf::NcfParser> {};
}  // namespace pybind11::detail

// One field per line, so that adding a field adds a line.
// clang-format off
namespace common::python {

using namespace ncf;

// Each record's fields, in attribute order: the one place that lists them for
// Python. The text forms show a chosen few of them; the others are hidden.

template <>
struct Description<NcfInitValue> {
    static constexpr const char* name = "NcfInitValue";
    static constexpr auto fields = std::make_tuple(
        field("is_array", &NcfInitValue::is_array),
        field("scalar", &NcfInitValue::scalar),
        field("array_values", &NcfInitValue::array_values));
};

template <>
struct Description<NcfBitrateDefinition> {
    static constexpr const char* name = "NcfBitrateDefinition";
    static constexpr auto fields = std::make_tuple(
        field("type", &NcfBitrateDefinition::type),
        field("min_br", &NcfBitrateDefinition::min_br),
        field("max_br", &NcfBitrateDefinition::max_br),
        field("rates", &NcfBitrateDefinition::rates),
        field("fixed_rate", &NcfBitrateDefinition::fixed_rate));
};

template <>
struct Description<NcfGeneralDef> {
    static constexpr const char* name = "NcfGeneralDef";
    static constexpr auto fields = std::make_tuple(
        field("protocol_version", &NcfGeneralDef::protocol_version),
        field("supplier_id", &NcfGeneralDef::supplier_id),
        field("function_id", &NcfGeneralDef::function_id),
        field("variant_id", &NcfGeneralDef::variant_id),
        hidden("bitrate", &NcfGeneralDef::bitrate),
        hidden("sends_wake_up_signal", &NcfGeneralDef::sends_wake_up_signal),
        hidden("volt_from", &NcfGeneralDef::volt_from),
        hidden("volt_to", &NcfGeneralDef::volt_to),
        hidden("temp_from", &NcfGeneralDef::temp_from),
        hidden("temp_to", &NcfGeneralDef::temp_to),
        hidden("conformance", &NcfGeneralDef::conformance));
};

template <>
struct Description<NcfDiagnosticDef> {
    static constexpr const char* name = "NcfDiagnosticDef";
    static constexpr auto fields = std::make_tuple(
        field("nad_lhs", &NcfDiagnosticDef::nad_lhs),
        field("nad_rhs", &NcfDiagnosticDef::nad_rhs),
        hidden("nad_list", &NcfDiagnosticDef::nad_list),
        hidden("diagnostic_class", &NcfDiagnosticDef::diagnostic_class),
        hidden("p2_min", &NcfDiagnosticDef::p2_min),
        hidden("st_min", &NcfDiagnosticDef::st_min),
        hidden("n_as_timeout", &NcfDiagnosticDef::n_as_timeout),
        hidden("n_cr_timeout", &NcfDiagnosticDef::n_cr_timeout),
        hidden("support_sids", &NcfDiagnosticDef::support_sids),
        hidden("max_message_length", &NcfDiagnosticDef::max_message_length));
};

template <>
struct Description<NcfSignalProperties> {
    static constexpr const char* name = "NcfSignalProperties";
    static constexpr auto fields = std::make_tuple(
        hidden("init_value", &NcfSignalProperties::init_value),
        field("size", &NcfSignalProperties::size),
        field("offset", &NcfSignalProperties::offset),
        field("encoding_name", &NcfSignalProperties::encoding_name));
};

template <>
struct Description<NcfSignalDef> {
    static constexpr const char* name = "NcfSignalDef";
    static constexpr auto fields = std::make_tuple(
        field("name", &NcfSignalDef::name),
        field("properties", &NcfSignalDef::properties));
};

template <>
struct Description<NcfFrameProperties> {
    static constexpr const char* name = "NcfFrameProperties";
    static constexpr auto fields = std::make_tuple(
        field("length", &NcfFrameProperties::length),
        hidden("min_period", &NcfFrameProperties::min_period),
        hidden("max_period", &NcfFrameProperties::max_period),
        hidden("event_triggered_frame", &NcfFrameProperties::event_triggered_frame));
};

template <>
struct Description<NcfSingleFrame> {
    static constexpr const char* name = "NcfSingleFrame";
    static constexpr auto fields = std::make_tuple(
        field("kind", &NcfSingleFrame::kind),
        field("name", &NcfSingleFrame::name),
        hidden("properties", &NcfSingleFrame::properties),
        hidden("signals", &NcfSingleFrame::signals));
};

template <>
struct Description<NcfLogicalValue> {
    static constexpr const char* name = "NcfLogicalValue";
    static constexpr auto fields = std::make_tuple(
        field("signal_value", &NcfLogicalValue::signal_value),
        field("text_info", &NcfLogicalValue::text_info));
};

template <>
struct Description<NcfPhysicalRange> {
    static constexpr const char* name = "NcfPhysicalRange";
    static constexpr auto fields = std::make_tuple(
        field("min_value", &NcfPhysicalRange::min_value),
        field("max_value", &NcfPhysicalRange::max_value),
        field("scale", &NcfPhysicalRange::scale),
        field("offset_val", &NcfPhysicalRange::offset_val),
        hidden("text_info", &NcfPhysicalRange::text_info));
};

template <>
struct Description<NcfEncodingValue> {
    static constexpr const char* name = "NcfEncodingValue";
    static constexpr auto fields = std::make_tuple(
        field("type", &NcfEncodingValue::type),
        hidden("logical_value", &NcfEncodingValue::logical_value),
        hidden("physical_range", &NcfEncodingValue::physical_range));
};

template <>
struct Description<NcfEncodingEntry> {
    static constexpr const char* name = "NcfEncodingEntry";
    static constexpr auto fields = std::make_tuple(
        field("name", &NcfEncodingEntry::name),
        hidden("values", &NcfEncodingEntry::values));
};

template <>
struct Description<NcfStatusManagement> {
    static constexpr const char* name = "NcfStatusManagement";
    static constexpr auto fields = std::make_tuple(
        field("response_error", &NcfStatusManagement::response_error),
        hidden("fault_state_signals", &NcfStatusManagement::fault_state_signals));
};

template <>
struct Description<NcfNodeDef> {
    static constexpr const char* name = "NcfNodeDef";
    static constexpr auto fields = std::make_tuple(
        field("name", &NcfNodeDef::name),
        hidden("general", &NcfNodeDef::general),
        hidden("diagnostic", &NcfNodeDef::diagnostic),
        hidden("frames", &NcfNodeDef::frames),
        hidden("encodings", &NcfNodeDef::encodings),
        hidden("status", &NcfNodeDef::status),
        hidden("free_text", &NcfNodeDef::free_text));
};

// Each node by its name-only text.
template <>
struct Description<NcfFile> {
    static constexpr const char* name = "NcfFile";
    static constexpr auto fields = std::make_tuple(
        field("filename", &NcfFile::filename),
        field("language_version", &NcfFile::language_version),
        field("nodes", &NcfFile::nodes));
};

}  // namespace common::python
// clang-format on

namespace {

// No record has a Python constructor: records come only from
// NcfParser.parse(). Nested records, present optional records included, come
// back with the reference-internal policy of def_readonly.
template <class Record>
void bindRecord(py::module_& m) {
    py::class_<Record> cls(m, common::python::Description<Record>::name);
    common::python::defRecord(cls);
}

// filename and content take str (as UTF-8), bytes or bytearray; content is
// borrowed, not copied, unless it is a bytearray (common::Text's caster).
// parse() moves its result into a new Python object that owns its arena and
// shares the text; get_diagnostics()
// copies. set_trace has no py::arg, so its flag can only be passed by position.
void bindParser(py::module_& m) {
    py::class_<ncf::NcfParser>(m, "NcfParser")
        .def(py::init<const std::string&, common::Text>(), py::arg("filename") = "", py::arg("content") = "")
        .def("parse", &ncf::NcfParser::parse)
        .def("set_trace", &ncf::NcfParser::set_trace)
        .def("get_diagnostics", &ncf::NcfParser::get_diagnostics, py::return_value_policy::copy);
}

}  // namespace

PYBIND11_MODULE(ferrow, m, py::mod_gil_used()) {
    m.doc() = "C++ NCF Parser extension for Python";
    common::python::translateOpenErrors();
    common::python::bindDiagnostic(m);
    bindRecord<ncf::NcfInitValue>(m);
    bindRecord<ncf::NcfBitrateDefinition>(m);
    bindRecord<ncf::NcfGeneralDef>(m);
    bindRecord<ncf::NcfDiagnosticDef>(m);
    bindRecord<ncf::NcfSignalProperties>(m);
    bindRecord<ncf::NcfSignalDef>(m);
    bindRecord<ncf::NcfFrameProperties>(m);
    bindRecord<ncf::NcfSingleFrame>(m);
    bindRecord<ncf::NcfLogicalValue>(m);
    bindRecord<ncf::NcfPhysicalRange>(m);
    bindRecord<ncf::NcfEncodingValue>(m);
    bindRecord<ncf::NcfEncodingEntry>(m);
    bindRecord<ncf::NcfStatusManagement>(m);
    bindRecord<ncf::NcfNodeDef>(m);
    bindRecord<ncf::NcfFile>(m);
    bindParser(m);
}
