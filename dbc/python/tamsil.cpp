// The tamsil extension module: Python classes for the DBC records, for
// Diagnostic and for DbcParser.
//
// The records stay plain C++ structs; this file describes each one's fields
// once, and common/python/records.h derives from that description both the
// read-only attributes and the text form. String
// fields are decoded as strict UTF-8 on each read, so a file written in a
// single-byte code page parses fine and only the affected reads fail. List
// fields are rebuilt on each read (pybind11/stl.h); a list of records holds
// objects that refer into the parent and keep it alive, because def_readonly
// returns with reference_internal and the list caster passes that on.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <string>
#include <vector>

#include "common/python/records.h"
#include "common/python/text.h"
#include "dbc/parser.h"
#include "dbc/records.h"

namespace py = pybind11;

// The parser loads its objects as the records do (common/python/records.h),
// so that no call from Python runs on None or on a parser __new__ made
// without __init__.
namespace pybind11::detail {
template <>
class type_caster<dbc::DbcParser> : public common::python::InstanceCaster<dbc::DbcParser> {};
}  // namespace pybind11::detail

// One field per line, so that adding a field adds a line.
// clang-format off
namespace common::python {

using namespace dbc;

// Each record's fields, in attribute order: the one place that lists them for
// Python. The bit-timing fields of DbcFile (baudrate, btr1, btr2) are
// deliberately left out.

template <>
struct Description<ValueDescription> {
    static constexpr const char* name = "ValueDescription";
    static constexpr auto fields = std::make_tuple(
        field("value", &ValueDescription::value),
        field("description", &ValueDescription::description));
};

template <>
struct Description<ValueTable> {
    static constexpr const char* name = "ValueTable";
    static constexpr auto fields = std::make_tuple(
        field("name", &ValueTable::name),
        field("descriptions", &ValueTable::descriptions));
};

template <>
struct Description<Signal> {
    static constexpr const char* name = "Signal";
    static constexpr auto fields = std::make_tuple(
        field("name", &Signal::name),
        field("multiplexer_indicator", &Signal::multiplexer_indicator),
        field("start_bit", &Signal::start_bit),
        field("size", &Signal::size),
        field("byte_order", &Signal::byte_order),
        field("sign", &Signal::sign),
        field("factor", &Signal::factor),
        field("offset", &Signal::offset),
        field("minimum", &Signal::minimum),
        field("maximum", &Signal::maximum),
        field("unit", &Signal::unit),
        field("receivers", &Signal::receivers));
};

template <>
struct Description<Message> {
    static constexpr const char* name = "Message";
    static constexpr auto fields = std::make_tuple(
        field("id", &Message::id),
        field("name", &Message::name),
        field("size", &Message::size),
        field("transmitter", &Message::transmitter),
        field("signals", &Message::signals));
};

template <>
struct Description<Comment> {
    static constexpr const char* name = "Comment";
    static constexpr auto fields = std::make_tuple(
        field("type", &Comment::type),
        field("id", &Comment::id),
        field("name", &Comment::name),
        field("comment", &Comment::comment));
};

template <>
struct Description<AttributeDefinition> {
    static constexpr const char* name = "AttributeDefinition";
    static constexpr auto fields = std::make_tuple(
        field("object_type", &AttributeDefinition::object_type),
        field("name", &AttributeDefinition::name),
        field("value_type", &AttributeDefinition::value_type),
        field("enum_values", &AttributeDefinition::enum_values),
        field("min", &AttributeDefinition::min),
        field("max", &AttributeDefinition::max),
        field("default_value", &AttributeDefinition::default_value));
};

template <>
struct Description<AttributeValue> {
    static constexpr const char* name = "AttributeValue";
    static constexpr auto fields = std::make_tuple(
        field("name", &AttributeValue::name),
        field("object_type", &AttributeValue::object_type),
        field("object_name", &AttributeValue::object_name),
        field("message_id", &AttributeValue::message_id),
        field("second_object_name", &AttributeValue::second_object_name),
        field("value", &AttributeValue::value));
};

template <>
struct Description<EnvironmentVariable> {
    static constexpr const char* name = "EnvironmentVariable";
    static constexpr auto fields = std::make_tuple(
        field("name", &EnvironmentVariable::name),
        field("type", &EnvironmentVariable::type),
        field("min", &EnvironmentVariable::min),
        field("max", &EnvironmentVariable::max),
        field("unit", &EnvironmentVariable::unit),
        field("initial_value", &EnvironmentVariable::initial_value),
        field("id", &EnvironmentVariable::id),
        field("access_nodes", &EnvironmentVariable::access_nodes));
};

template <>
struct Description<SignalGroup> {
    static constexpr const char* name = "SignalGroup";
    static constexpr auto fields = std::make_tuple(
        field("message_id", &SignalGroup::message_id),
        field("name", &SignalGroup::name),
        field("value", &SignalGroup::value),
        field("signals", &SignalGroup::signals));
};

template <>
struct Description<SignalExtendedValueType> {
    static constexpr const char* name = "SignalExtendedValueType";
    static constexpr auto fields = std::make_tuple(
        field("message_id", &SignalExtendedValueType::message_id),
        field("signal_name", &SignalExtendedValueType::signal_name),
        field("value_type", &SignalExtendedValueType::value_type));
};

template <>
struct Description<MessageTransmitter> {
    static constexpr const char* name = "MessageTransmitter";
    static constexpr auto fields = std::make_tuple(
        field("message_id", &MessageTransmitter::message_id),
        field("transmitters", &MessageTransmitter::transmitters));
};

// The text is a summary: name, version, nodes and how many messages.
template <>
struct Description<DbcFile> {
    static constexpr const char* name = "DbcFile";
    static constexpr auto fields = std::make_tuple(
        field("filename", &DbcFile::filename),
        field("version", &DbcFile::version),
        hidden("new_symbols", &DbcFile::new_symbols),
        field("nodes", &DbcFile::nodes),
        hidden("value_tables", &DbcFile::value_tables),
        hidden("messages", &DbcFile::messages),
        hidden("comments", &DbcFile::comments),
        hidden("attribute_definitions", &DbcFile::attribute_definitions),
        hidden("attribute_values", &DbcFile::attribute_values),
        hidden("environment_variables", &DbcFile::environment_variables),
        hidden("signal_groups", &DbcFile::signal_groups),
        hidden("signal_extended_value_types", &DbcFile::signal_extended_value_types),
        hidden("message_transmitters", &DbcFile::message_transmitters),
        count("messages_count", &DbcFile::messages));
};

}  // namespace common::python
// clang-format on

namespace {

using common::python::defRecord;

// A record class with its Python constructor (the record's defaults), its
// attributes and its text form. Enumerations nested in it are registered by
// the caller between the two steps, before the attributes that return them.
template <class Record>
py::class_<Record> recordClass(py::module_& m) {
    return py::class_<Record>(m, common::python::Description<Record>::name);
}

template <class Record>
void bindRecord(py::module_& m) {
    auto cls = recordClass<Record>(m);
    cls.def(py::init<>());
    defRecord(cls);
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

void bindComment(py::module_& m) {
    using Type = dbc::Comment::Type;
    auto cls = recordClass<dbc::Comment>(m);
    py::enum_<Type>(cls, "Type")
        .value("Node", Type::Node)
        .value("Message", Type::Message)
        .value("Signal", Type::Signal)
        .value("EnvVar", Type::EnvVar)
        .value("Generic", Type::Generic)
        .export_values();
    cls.def(py::init<>());
    defRecord(cls);
}

template <class Record>
void bindRecordWithObjectType(py::module_& m) {
    auto cls = recordClass<Record>(m);
    bindObjectType<typename Record::ObjectType>(cls);
    cls.def(py::init<>());
    defRecord(cls);
}

// filename and content take str (as UTF-8), bytes and bytearray, and refuse
// everything else, path objects included; content is borrowed, not copied,
// unless it is a bytearray (common::Text's caster). parse() returns by value,
// so its result, which owns its arena and shares the text, is moved into a new
// Python object; get_diagnostics() returns a const
// reference, so the list holds copies. set_trace has no py::arg on purpose:
// its flag can only be passed by position.
void bindDbcParser(py::module_& m) {
    py::class_<dbc::DbcParser>(m, "DbcParser")
        .def(py::init<const std::string&, common::Text>(), py::arg("filename") = "", py::arg("content") = "")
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
    bindRecord<dbc::ValueDescription>(m);
    bindRecord<dbc::ValueTable>(m);
    bindRecord<dbc::Signal>(m);
    bindRecord<dbc::Message>(m);
    bindComment(m);
    bindRecordWithObjectType<dbc::AttributeDefinition>(m);
    bindRecordWithObjectType<dbc::AttributeValue>(m);
    bindRecord<dbc::EnvironmentVariable>(m);
    bindRecord<dbc::SignalGroup>(m);
    bindRecord<dbc::SignalExtendedValueType>(m);
    bindRecord<dbc::MessageTransmitter>(m);
    bindRecord<dbc::DbcFile>(m);
    bindDbcParser(m);
}
