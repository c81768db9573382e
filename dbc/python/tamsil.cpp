// The tamsil extension module: Python classes for the DBC records, for
// Diagnostic and for DbcParser.
//
// The records stay plain C++ structs; this file only describes them to
// pybind11 and gives each one its text form. Every field is read-only. String
// fields are decoded as strict UTF-8 on each read, so a file written in a
// single-byte code page parses fine and only the affected reads fail. List
// fields are rebuilt on each read (pybind11/stl.h); a list of records holds
// objects that refer into the parent and keep it alive, because def_readonly
// returns with reference_internal and the list caster passes that on.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "common/python/text.h"
#include "dbc/parser.h"
#include "dbc/records.h"

namespace py = pybind11;

// Every class of the module loads its objects through InstanceCaster, so that
// no call from Python runs on None or on an object that holds no record.
namespace pybind11::detail {
template <class T>
class type_caster<
    T, std::enable_if_t<common::python::isOneOf<
           T, dbc::ValueDescription, dbc::ValueTable, dbc::Signal, dbc::Message, dbc::Comment,
           dbc::AttributeDefinition, dbc::AttributeValue, dbc::EnvironmentVariable, dbc::SignalGroup,
           dbc::SignalExtendedValueType, dbc::MessageTransmitter, dbc::DbcFile, dbc::DbcParser>>>
    : public common::python::InstanceCaster<T> {};
}  // namespace pybind11::detail

namespace {

using common::python::appendPythonRepr;
using common::python::appendQuotedList;
using common::python::appendReal;
using common::python::appendRecordList;
using common::python::defText;

// Enumeration fields show Python's repr of the value ("<Type.Generic: 4>"),
// so the text always matches what the attribute returns.
template <class Enum>
void appendEnum(std::string& out, Enum value) {
    appendPythonRepr(out, py::cast(value));
}

std::string valueDescriptionText(const dbc::ValueDescription& d) {
    std::string out = "ValueDescription(value=";
    appendReal(out, d.value);
    out += ", description='";
    out += d.description;
    out += "')";
    return out;
}

std::string valueTableText(const dbc::ValueTable& t) {
    std::string out = "ValueTable(name='";
    out += t.name;
    out += "', descriptions=";
    appendRecordList(out, t.descriptions, &valueDescriptionText);
    out += ')';
    return out;
}

std::string signalText(const dbc::Signal& s) {
    std::string out = "Signal(name='";
    out += s.name;
    out += "', multiplexer_indicator='";
    out += s.multiplexer_indicator;
    out += "', start_bit=";
    out += std::to_string(s.start_bit);
    out += ", size=";
    out += std::to_string(s.size);
    out += ", byte_order=";
    out += std::to_string(s.byte_order);
    out += ", sign='";
    out += s.sign;
    out += "', factor=";
    appendReal(out, s.factor);
    out += ", offset=";
    appendReal(out, s.offset);
    out += ", minimum=";
    appendReal(out, s.minimum);
    out += ", maximum=";
    appendReal(out, s.maximum);
    out += ", unit='";
    out += s.unit;
    out += "', receivers=";
    appendQuotedList(out, s.receivers);
    out += ')';
    return out;
}

std::string messageText(const dbc::Message& msg) {
    std::string out = "Message(id=";
    out += std::to_string(msg.id);
    out += ", name='";
    out += msg.name;
    out += "', size=";
    out += std::to_string(msg.size);
    out += ", transmitter='";
    out += msg.transmitter;
    out += "', signals=";
    appendRecordList(out, msg.signals, &signalText);
    out += ')';
    return out;
}

std::string commentText(const dbc::Comment& c) {
    std::string out = "Comment(type=";
    appendEnum(out, c.type);
    out += ", id=";
    out += std::to_string(c.id);
    out += ", name='";
    out += c.name;
    out += "', comment='";
    out += c.comment;
    out += "')";
    return out;
}

std::string attributeDefinitionText(const dbc::AttributeDefinition& a) {
    std::string out = "AttributeDefinition(object_type=";
    appendEnum(out, a.object_type);
    out += ", name='";
    out += a.name;
    out += "', value_type='";
    out += a.value_type;
    out += "', enum_values=";
    appendQuotedList(out, a.enum_values);
    out += ", min=";
    appendReal(out, a.min);
    out += ", max=";
    appendReal(out, a.max);
    out += ", default_value='";
    out += a.default_value;
    out += "')";
    return out;
}

std::string attributeValueText(const dbc::AttributeValue& a) {
    std::string out = "AttributeValue(name='";
    out += a.name;
    out += "', object_type=";
    appendEnum(out, a.object_type);
    out += ", object_name='";
    out += a.object_name;
    out += "', message_id=";
    out += std::to_string(a.message_id);
    out += ", second_object_name='";
    out += a.second_object_name;
    out += "', value='";
    out += a.value;
    out += "')";
    return out;
}

std::string environmentVariableText(const dbc::EnvironmentVariable& e) {
    std::string out = "EnvironmentVariable(name='";
    out += e.name;
    out += "', type=";
    out += std::to_string(e.type);
    out += ", min=";
    appendReal(out, e.min);
    out += ", max=";
    appendReal(out, e.max);
    out += ", unit='";
    out += e.unit;
    out += "', initial_value=";
    appendReal(out, e.initial_value);
    out += ", id=";
    out += std::to_string(e.id);
    out += ", access_nodes=";
    appendQuotedList(out, e.access_nodes);
    out += ')';
    return out;
}

std::string signalGroupText(const dbc::SignalGroup& g) {
    std::string out = "SignalGroup(message_id=";
    out += std::to_string(g.message_id);
    out += ", name='";
    out += g.name;
    out += "', value=";
    out += std::to_string(g.value);
    out += ", signals=";
    appendQuotedList(out, g.signals);
    out += ')';
    return out;
}

std::string signalExtendedValueTypeText(const dbc::SignalExtendedValueType& v) {
    std::string out = "SignalExtendedValueType(message_id=";
    out += std::to_string(v.message_id);
    out += ", signal_name='";
    out += v.signal_name;
    out += "', value_type=";
    out += std::to_string(v.value_type);
    out += ')';
    return out;
}

std::string messageTransmitterText(const dbc::MessageTransmitter& t) {
    std::string out = "MessageTransmitter(message_id=";
    out += std::to_string(t.message_id);
    out += ", transmitters=";
    appendQuotedList(out, t.transmitters);
    out += ')';
    return out;
}

// A summary, not the whole file: name, version, nodes and how many messages.
std::string dbcFileText(const dbc::DbcFile& f) {
    std::string out = "DbcFile(filename='";
    out += f.filename;
    out += "', version='";
    out += f.version;
    out += "', nodes=";
    appendQuotedList(out, f.nodes);
    out += ", messages_count=";
    out += std::to_string(f.messages.size());
    out += ')';
    return out;
}

// The two ObjectType enumerations are distinct C++ types with the same members.
template <class ObjectType, class Class>
void bindObjectType(Class& cls) {
    py::enum_<ObjectType>(cls, "ObjectType")
        .value("Node", ObjectType::Node)
        .value("Message", ObjectType::Message)
        .value("Signal", ObjectType::Signal)
        .value("EnvVar", ObjectType::EnvVar)
        .value("NodeSignalRel", ObjectType::NodeSignalRel)
        .value("NodeEvRel", ObjectType::NodeEvRel)
        .value("NodeBoRel", ObjectType::NodeBoRel)
        .value("None", ObjectType::None)
        .export_values();
}

void bindValueDescription(py::module_& m) {
    py::class_<dbc::ValueDescription> cls(m, "ValueDescription");
    cls.def(py::init<>())
        .def_readonly("value", &dbc::ValueDescription::value)
        .def_readonly("description", &dbc::ValueDescription::description);
    defText<dbc::ValueDescription>(cls, &valueDescriptionText);
}

void bindValueTable(py::module_& m) {
    py::class_<dbc::ValueTable> cls(m, "ValueTable");
    cls.def(py::init<>())
        .def_readonly("name", &dbc::ValueTable::name)
        .def_readonly("descriptions", &dbc::ValueTable::descriptions);
    defText<dbc::ValueTable>(cls, &valueTableText);
}

void bindSignal(py::module_& m) {
    py::class_<dbc::Signal> cls(m, "Signal");
    cls.def(py::init<>())
        .def_readonly("name", &dbc::Signal::name)
        .def_readonly("multiplexer_indicator", &dbc::Signal::multiplexer_indicator)
        .def_readonly("start_bit", &dbc::Signal::start_bit)
        .def_readonly("size", &dbc::Signal::size)
        .def_readonly("byte_order", &dbc::Signal::byte_order)
        .def_readonly("sign", &dbc::Signal::sign)
        .def_readonly("factor", &dbc::Signal::factor)
        .def_readonly("offset", &dbc::Signal::offset)
        .def_readonly("minimum", &dbc::Signal::minimum)
        .def_readonly("maximum", &dbc::Signal::maximum)
        .def_readonly("unit", &dbc::Signal::unit)
        .def_readonly("receivers", &dbc::Signal::receivers);
    defText<dbc::Signal>(cls, &signalText);
}

void bindMessage(py::module_& m) {
    py::class_<dbc::Message> cls(m, "Message");
    cls.def(py::init<>())
        .def_readonly("id", &dbc::Message::id)
        .def_readonly("name", &dbc::Message::name)
        .def_readonly("size", &dbc::Message::size)
        .def_readonly("transmitter", &dbc::Message::transmitter)
        .def_readonly("signals", &dbc::Message::signals);
    defText<dbc::Message>(cls, &messageText);
}

void bindComment(py::module_& m) {
    using Type = dbc::Comment::Type;
    py::class_<dbc::Comment> cls(m, "Comment");
    py::enum_<Type>(cls, "Type")
        .value("Node", Type::Node)
        .value("Message", Type::Message)
        .value("Signal", Type::Signal)
        .value("EnvVar", Type::EnvVar)
        .value("Generic", Type::Generic)
        .export_values();
    cls.def(py::init<>())
        .def_readonly("type", &dbc::Comment::type)
        .def_readonly("id", &dbc::Comment::id)
        .def_readonly("name", &dbc::Comment::name)
        .def_readonly("comment", &dbc::Comment::comment);
    defText<dbc::Comment>(cls, &commentText);
}

void bindAttributeDefinition(py::module_& m) {
    py::class_<dbc::AttributeDefinition> cls(m, "AttributeDefinition");
    bindObjectType<dbc::AttributeDefinition::ObjectType>(cls);
    cls.def(py::init<>())
        .def_readonly("object_type", &dbc::AttributeDefinition::object_type)
        .def_readonly("name", &dbc::AttributeDefinition::name)
        .def_readonly("value_type", &dbc::AttributeDefinition::value_type)
        .def_readonly("enum_values", &dbc::AttributeDefinition::enum_values)
        .def_readonly("min", &dbc::AttributeDefinition::min)
        .def_readonly("max", &dbc::AttributeDefinition::max)
        .def_readonly("default_value", &dbc::AttributeDefinition::default_value);
    defText<dbc::AttributeDefinition>(cls, &attributeDefinitionText);
}

void bindAttributeValue(py::module_& m) {
    py::class_<dbc::AttributeValue> cls(m, "AttributeValue");
    bindObjectType<dbc::AttributeValue::ObjectType>(cls);
    cls.def(py::init<>())
        .def_readonly("name", &dbc::AttributeValue::name)
        .def_readonly("object_type", &dbc::AttributeValue::object_type)
        .def_readonly("object_name", &dbc::AttributeValue::object_name)
        .def_readonly("message_id", &dbc::AttributeValue::message_id)
        .def_readonly("second_object_name", &dbc::AttributeValue::second_object_name)
        .def_readonly("value", &dbc::AttributeValue::value);
    defText<dbc::AttributeValue>(cls, &attributeValueText);
}

void bindEnvironmentVariable(py::module_& m) {
    py::class_<dbc::EnvironmentVariable> cls(m, "EnvironmentVariable");
    cls.def(py::init<>())
        .def_readonly("name", &dbc::EnvironmentVariable::name)
        .def_readonly("type", &dbc::EnvironmentVariable::type)
        .def_readonly("min", &dbc::EnvironmentVariable::min)
        .def_readonly("max", &dbc::EnvironmentVariable::max)
        .def_readonly("unit", &dbc::EnvironmentVariable::unit)
        .def_readonly("initial_value", &dbc::EnvironmentVariable::initial_value)
        .def_readonly("id", &dbc::EnvironmentVariable::id)
        .def_readonly("access_nodes", &dbc::EnvironmentVariable::access_nodes);
    defText<dbc::EnvironmentVariable>(cls, &environmentVariableText);
}

void bindSignalGroup(py::module_& m) {
    py::class_<dbc::SignalGroup> cls(m, "SignalGroup");
    cls.def(py::init<>())
        .def_readonly("message_id", &dbc::SignalGroup::message_id)
        .def_readonly("name", &dbc::SignalGroup::name)
        .def_readonly("value", &dbc::SignalGroup::value)
        .def_readonly("signals", &dbc::SignalGroup::signals);
    defText<dbc::SignalGroup>(cls, &signalGroupText);
}

void bindSignalExtendedValueType(py::module_& m) {
    py::class_<dbc::SignalExtendedValueType> cls(m, "SignalExtendedValueType");
    cls.def(py::init<>())
        .def_readonly("message_id", &dbc::SignalExtendedValueType::message_id)
        .def_readonly("signal_name", &dbc::SignalExtendedValueType::signal_name)
        .def_readonly("value_type", &dbc::SignalExtendedValueType::value_type);
    defText<dbc::SignalExtendedValueType>(cls, &signalExtendedValueTypeText);
}

void bindMessageTransmitter(py::module_& m) {
    py::class_<dbc::MessageTransmitter> cls(m, "MessageTransmitter");
    cls.def(py::init<>())
        .def_readonly("message_id", &dbc::MessageTransmitter::message_id)
        .def_readonly("transmitters", &dbc::MessageTransmitter::transmitters);
    defText<dbc::MessageTransmitter>(cls, &messageTransmitterText);
}

// The bit-timing fields (baudrate, btr1, btr2) are deliberately not exposed.
void bindDbcFile(py::module_& m) {
    py::class_<dbc::DbcFile> cls(m, "DbcFile");
    cls.def(py::init<>())
        .def_readonly("filename", &dbc::DbcFile::filename)
        .def_readonly("version", &dbc::DbcFile::version)
        .def_readonly("new_symbols", &dbc::DbcFile::new_symbols)
        .def_readonly("nodes", &dbc::DbcFile::nodes)
        .def_readonly("value_tables", &dbc::DbcFile::value_tables)
        .def_readonly("messages", &dbc::DbcFile::messages)
        .def_readonly("comments", &dbc::DbcFile::comments)
        .def_readonly("attribute_definitions", &dbc::DbcFile::attribute_definitions)
        .def_readonly("attribute_values", &dbc::DbcFile::attribute_values)
        .def_readonly("environment_variables", &dbc::DbcFile::environment_variables)
        .def_readonly("signal_groups", &dbc::DbcFile::signal_groups)
        .def_readonly("signal_extended_value_types", &dbc::DbcFile::signal_extended_value_types)
        .def_readonly("message_transmitters", &dbc::DbcFile::message_transmitters);
    defText<dbc::DbcFile>(cls, &dbcFileText);
}

// std::string parameters take str (as UTF-8), bytes and bytearray, and refuse
// everything else, path objects included. parse() returns by value, so its
// result is moved into a new Python object; get_diagnostics() returns a const
// reference, so the list holds copies. set_trace has no py::arg on purpose:
// its flag can only be passed by position.
void bindDbcParser(py::module_& m) {
    py::class_<dbc::DbcParser>(m, "DbcParser")
        .def(py::init<const std::string&, std::string>(), py::arg("filename") = "", py::arg("content") = "")
        .def("parse", &dbc::DbcParser::parse)
        .def("set_trace", &dbc::DbcParser::set_trace)
        .def("get_diagnostics", &dbc::DbcParser::get_diagnostics);
}

}  // namespace

// Each class is registered before the first class whose attributes return it.
PYBIND11_MODULE(tamsil, m, py::mod_gil_used()) {
    m.doc() = "C++ DBC Parser extension for Python";
    common::python::translateOpenErrors();
    common::python::bindDiagnostic(m);
    bindValueDescription(m);
    bindValueTable(m);
    bindSignal(m);
    bindMessage(m);
    bindComment(m);
    bindAttributeDefinition(m);
    bindAttributeValue(m);
    bindEnvironmentVariable(m);
    bindSignalGroup(m);
    bindSignalExtendedValueType(m);
    bindMessageTransmitter(m);
    bindDbcFile(m);
    bindDbcParser(m);
}
