// The ferrow extension module: NcfParser and the NCF records as Python classes.
//
// Records have no Python constructor and only read-only attributes. Nested
// records and the elements of record lists come back as references into their
// parent object and keep it alive; every other value is converted on each read
// (lists rebuilt, text decoded as strict UTF-8, absent optionals as None).
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <cstdint>
#include <string>

#include "common/python/text.h"
#include "ncf/parser.h"
#include "ncf/records.h"

namespace py = pybind11;

// Every class of the module loads its objects through InstanceCaster, so that
// no call from Python runs on None or on an object that holds no record.
namespace pybind11::detail {
template <class T>
class type_caster<
    T, std::enable_if_t<common::python::isOneOf<
           T, ncf::NcfInitValue, ncf::NcfBitrateDefinition, ncf::NcfGeneralDef, ncf::NcfDiagnosticDef,
           ncf::NcfSignalProperties, ncf::NcfSignalDef, ncf::NcfFrameProperties, ncf::NcfSingleFrame,
           ncf::NcfLogicalValue, ncf::NcfPhysicalRange, ncf::NcfEncodingValue, ncf::NcfEncodingEntry,
           ncf::NcfStatusManagement, ncf::NcfNodeDef, ncf::NcfFile, ncf::NcfParser>>>
    : public common::python::InstanceCaster<T> {};
}  // namespace pybind11::detail

namespace {

using common::python::appendPythonRepr;
using common::python::appendReal;
using common::python::appendRecordList;
using common::python::defText;
using namespace ncf;

// Text forms. A field is written in one of these ways: raw bytes between the
// quotes of the fixed pieces, a plain int, a real as the streams write it, a
// flag, Python's repr() of the object its attribute would return (optionals as
// None, floats in Python's shortest form, quoted strings, lists of numbers),
// or a nested record's own text, which is what repr() of its object gives.
// Records are never copied into Python objects just to be printed.

void appendInt(std::string& out, std::int32_t value) { out += std::to_string(value); }

void appendFlag(std::string& out, bool value) { out += value ? "True" : "False"; }

template <class T>
void appendPythonForm(std::string& out, const T& value) {
    appendPythonRepr(out, py::cast(value));
}

std::string text(const NcfInitValue& r) {
    std::string out = "NcfInitValue(is_array=";
    appendFlag(out, r.is_array);
    out += ", scalar=";
    appendInt(out, r.scalar);
    out += ", array_values=";
    appendPythonForm(out, r.array_values);
    out += ')';
    return out;
}

std::string text(const NcfBitrateDefinition& r) {
    std::string out = "NcfBitrateDefinition(type='";
    out += r.type;
    out += "', min_br=";
    appendPythonForm(out, r.min_br);
    out += ", max_br=";
    appendPythonForm(out, r.max_br);
    out += ", rates=";
    appendPythonForm(out, r.rates);
    out += ", fixed_rate=";
    appendPythonForm(out, r.fixed_rate);
    out += ')';
    return out;
}

std::string text(const NcfGeneralDef& r) {
    std::string out = "NcfGeneralDef(protocol_version='";
    out += r.protocol_version;
    out += "', supplier_id=";
    appendInt(out, r.supplier_id);
    out += ", function_id=";
    appendInt(out, r.function_id);
    out += ", variant_id=";
    appendInt(out, r.variant_id);
    out += ')';
    return out;
}

std::string text(const NcfDiagnosticDef& r) {
    std::string out = "NcfDiagnosticDef(nad_lhs=";
    appendInt(out, r.nad_lhs);
    out += ", nad_rhs=";
    appendPythonForm(out, r.nad_rhs);
    out += ')';
    return out;
}

std::string text(const NcfSignalProperties& r) {
    std::string out = "NcfSignalProperties(size=";
    appendInt(out, r.size);
    out += ", offset=";
    appendInt(out, r.offset);
    out += ", encoding_name=";
    appendPythonForm(out, r.encoding_name);
    out += ')';
    return out;
}

std::string text(const NcfSignalDef& r) {
    std::string out = "NcfSignalDef(name='";
    out += r.name;
    out += "', properties=";
    out += text(r.properties);
    out += ')';
    return out;
}

std::string text(const NcfFrameProperties& r) {
    std::string out = "NcfFrameProperties(length=";
    appendInt(out, r.length);
    out += ')';
    return out;
}

std::string text(const NcfSingleFrame& r) {
    std::string out = "NcfSingleFrame(kind='";
    out += r.kind;
    out += "', name='";
    out += r.name;
    out += "')";
    return out;
}

std::string text(const NcfLogicalValue& r) {
    std::string out = "NcfLogicalValue(signal_value=";
    appendInt(out, r.signal_value);
    out += ", text_info=";
    appendPythonForm(out, r.text_info);
    out += ')';
    return out;
}

std::string text(const NcfPhysicalRange& r) {
    std::string out = "NcfPhysicalRange(min_value=";
    appendInt(out, r.min_value);
    out += ", max_value=";
    appendInt(out, r.max_value);
    out += ", scale=";
    appendReal(out, r.scale);
    out += ", offset_val=";
    appendReal(out, r.offset_val);
    out += ')';
    return out;
}

std::string text(const NcfEncodingValue& r) {
    std::string out = "NcfEncodingValue(type='";
    out += r.type;
    out += "')";
    return out;
}

std::string text(const NcfEncodingEntry& r) {
    std::string out = "NcfEncodingEntry(name='";
    out += r.name;
    out += "')";
    return out;
}

std::string text(const NcfStatusManagement& r) {
    std::string out = "NcfStatusManagement(response_error='";
    out += r.response_error;
    out += "')";
    return out;
}

std::string text(const NcfNodeDef& r) {
    std::string out = "NcfNodeDef(name='";
    out += r.name;
    out += "')";
    return out;
}

// Shows each node by its name-only text.
std::string text(const NcfFile& r) {
    std::string out = "NcfFile(filename='";
    out += r.filename;
    out += "', language_version='";
    out += r.language_version;
    out += "', nodes=";
    appendRecordList<NcfNodeDef>(out, r.nodes, &text);
    out += ')';
    return out;
}

// Classes. No record has a Python constructor: records come only from
// NcfParser.parse(). Every class is registered before the first class whose
// attributes return it, so the generated signatures can name it. def_readonly
// returns nested records, present optional records included, with the
// reference-internal policy.

void bindInitValue(py::module_& m) {
    py::class_<NcfInitValue> cls(m, "NcfInitValue");
    cls.def_readonly("is_array", &NcfInitValue::is_array)
        .def_readonly("scalar", &NcfInitValue::scalar)
        .def_readonly("array_values", &NcfInitValue::array_values);
    defText<NcfInitValue>(cls, &text);
}

void bindBitrateDefinition(py::module_& m) {
    py::class_<NcfBitrateDefinition> cls(m, "NcfBitrateDefinition");
    cls.def_readonly("type", &NcfBitrateDefinition::type)
        .def_readonly("min_br", &NcfBitrateDefinition::min_br)
        .def_readonly("max_br", &NcfBitrateDefinition::max_br)
        .def_readonly("rates", &NcfBitrateDefinition::rates)
        .def_readonly("fixed_rate", &NcfBitrateDefinition::fixed_rate);
    defText<NcfBitrateDefinition>(cls, &text);
}

void bindGeneralDef(py::module_& m) {
    py::class_<NcfGeneralDef> cls(m, "NcfGeneralDef");
    cls.def_readonly("protocol_version", &NcfGeneralDef::protocol_version)
        .def_readonly("supplier_id", &NcfGeneralDef::supplier_id)
        .def_readonly("function_id", &NcfGeneralDef::function_id)
        .def_readonly("variant_id", &NcfGeneralDef::variant_id)
        .def_readonly("bitrate", &NcfGeneralDef::bitrate)
        .def_readonly("sends_wake_up_signal", &NcfGeneralDef::sends_wake_up_signal)
        .def_readonly("volt_from", &NcfGeneralDef::volt_from)
        .def_readonly("volt_to", &NcfGeneralDef::volt_to)
        .def_readonly("temp_from", &NcfGeneralDef::temp_from)
        .def_readonly("temp_to", &NcfGeneralDef::temp_to)
        .def_readonly("conformance", &NcfGeneralDef::conformance);
    defText<NcfGeneralDef>(cls, &text);
}

void bindDiagnosticDef(py::module_& m) {
    py::class_<NcfDiagnosticDef> cls(m, "NcfDiagnosticDef");
    cls.def_readonly("nad_lhs", &NcfDiagnosticDef::nad_lhs)
        .def_readonly("nad_rhs", &NcfDiagnosticDef::nad_rhs)
        .def_readonly("nad_list", &NcfDiagnosticDef::nad_list)
        .def_readonly("diagnostic_class", &NcfDiagnosticDef::diagnostic_class)
        .def_readonly("p2_min", &NcfDiagnosticDef::p2_min)
        .def_readonly("st_min", &NcfDiagnosticDef::st_min)
        .def_readonly("n_as_timeout", &NcfDiagnosticDef::n_as_timeout)
        .def_readonly("n_cr_timeout", &NcfDiagnosticDef::n_cr_timeout)
        .def_readonly("support_sids", &NcfDiagnosticDef::support_sids)
        .def_readonly("max_message_length", &NcfDiagnosticDef::max_message_length);
    defText<NcfDiagnosticDef>(cls, &text);
}

void bindSignalProperties(py::module_& m) {
    py::class_<NcfSignalProperties> cls(m, "NcfSignalProperties");
    cls.def_readonly("init_value", &NcfSignalProperties::init_value)
        .def_readonly("size", &NcfSignalProperties::size)
        .def_readonly("offset", &NcfSignalProperties::offset)
        .def_readonly("encoding_name", &NcfSignalProperties::encoding_name);
    defText<NcfSignalProperties>(cls, &text);
}

void bindSignalDef(py::module_& m) {
    py::class_<NcfSignalDef> cls(m, "NcfSignalDef");
    cls.def_readonly("name", &NcfSignalDef::name).def_readonly("properties", &NcfSignalDef::properties);
    defText<NcfSignalDef>(cls, &text);
}

void bindFrameProperties(py::module_& m) {
    py::class_<NcfFrameProperties> cls(m, "NcfFrameProperties");
    cls.def_readonly("length", &NcfFrameProperties::length)
        .def_readonly("min_period", &NcfFrameProperties::min_period)
        .def_readonly("max_period", &NcfFrameProperties::max_period)
        .def_readonly("event_triggered_frame", &NcfFrameProperties::event_triggered_frame);
    defText<NcfFrameProperties>(cls, &text);
}

void bindSingleFrame(py::module_& m) {
    py::class_<NcfSingleFrame> cls(m, "NcfSingleFrame");
    cls.def_readonly("kind", &NcfSingleFrame::kind)
        .def_readonly("name", &NcfSingleFrame::name)
        .def_readonly("properties", &NcfSingleFrame::properties)
        .def_readonly("signals", &NcfSingleFrame::signals);
    defText<NcfSingleFrame>(cls, &text);
}

void bindLogicalValue(py::module_& m) {
    py::class_<NcfLogicalValue> cls(m, "NcfLogicalValue");
    cls.def_readonly("signal_value", &NcfLogicalValue::signal_value)
        .def_readonly("text_info", &NcfLogicalValue::text_info);
    defText<NcfLogicalValue>(cls, &text);
}

void bindPhysicalRange(py::module_& m) {
    py::class_<NcfPhysicalRange> cls(m, "NcfPhysicalRange");
    cls.def_readonly("min_value", &NcfPhysicalRange::min_value)
        .def_readonly("max_value", &NcfPhysicalRange::max_value)
        .def_readonly("scale", &NcfPhysicalRange::scale)
        .def_readonly("offset_val", &NcfPhysicalRange::offset_val)
        .def_readonly("text_info", &NcfPhysicalRange::text_info);
    defText<NcfPhysicalRange>(cls, &text);
}

void bindEncodingValue(py::module_& m) {
    py::class_<NcfEncodingValue> cls(m, "NcfEncodingValue");
    cls.def_readonly("type", &NcfEncodingValue::type)
        .def_readonly("logical_value", &NcfEncodingValue::logical_value)
        .def_readonly("physical_range", &NcfEncodingValue::physical_range);
    defText<NcfEncodingValue>(cls, &text);
}

void bindEncodingEntry(py::module_& m) {
    py::class_<NcfEncodingEntry> cls(m, "NcfEncodingEntry");
    cls.def_readonly("name", &NcfEncodingEntry::name).def_readonly("values", &NcfEncodingEntry::values);
    defText<NcfEncodingEntry>(cls, &text);
}

void bindStatusManagement(py::module_& m) {
    py::class_<NcfStatusManagement> cls(m, "NcfStatusManagement");
    cls.def_readonly("response_error", &NcfStatusManagement::response_error)
        .def_readonly("fault_state_signals", &NcfStatusManagement::fault_state_signals);
    defText<NcfStatusManagement>(cls, &text);
}

void bindNodeDef(py::module_& m) {
    py::class_<NcfNodeDef> cls(m, "NcfNodeDef");
    cls.def_readonly("name", &NcfNodeDef::name)
        .def_readonly("general", &NcfNodeDef::general)
        .def_readonly("diagnostic", &NcfNodeDef::diagnostic)
        .def_readonly("frames", &NcfNodeDef::frames)
        .def_readonly("encodings", &NcfNodeDef::encodings)
        .def_readonly("status", &NcfNodeDef::status)
        .def_readonly("free_text", &NcfNodeDef::free_text);
    defText<NcfNodeDef>(cls, &text);
}

void bindFile(py::module_& m) {
    py::class_<NcfFile> cls(m, "NcfFile");
    cls.def_readonly("filename", &NcfFile::filename)
        .def_readonly("language_version", &NcfFile::language_version)
        .def_readonly("nodes", &NcfFile::nodes);
    defText<NcfFile>(cls, &text);
}

// filename and content take str (as UTF-8), bytes or bytearray. parse() moves
// its result into a new Python object that owns its tree; get_diagnostics()
// copies. set_trace has no py::arg, so its flag can only be passed by position.
void bindParser(py::module_& m) {
    py::class_<NcfParser>(m, "NcfParser")
        .def(py::init<const std::string&, std::string>(), py::arg("filename") = "", py::arg("content") = "")
        .def("parse", &NcfParser::parse)
        .def("set_trace", &NcfParser::set_trace)
        .def("get_diagnostics", &NcfParser::get_diagnostics, py::return_value_policy::copy);
}

}  // namespace

PYBIND11_MODULE(ferrow, m, py::mod_gil_used()) {
    m.doc() = "C++ NCF Parser extension for Python";
    common::python::translateOpenErrors();
    common::python::bindDiagnostic(m);
    bindInitValue(m);
    bindBitrateDefinition(m);
    bindGeneralDef(m);
    bindDiagnosticDef(m);
    bindSignalProperties(m);
    bindSignalDef(m);
    bindFrameProperties(m);
    bindSingleFrame(m);
    bindLogicalValue(m);
    bindPhysicalRange(m);
    bindEncodingValue(m);
    bindEncodingEntry(m);
    bindStatusManagement(m);
    bindNodeDef(m);
    bindFile(m);
    bindParser(m);
}
