// The records a DBC file is read into. Plain structures with value semantics:
// a parent holds its children by value, in file order, and a reference from one
// record to another is kept as the name or number written in the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/diagnostic.h"

namespace dbc {

using common::Diagnostic;

struct ValueDescription {
    double value = 0.0;
    std::string description;
};

struct ValueTable {
    // VAL_TABLE_: the table's name. VAL_ on a signal: "<message id> <signal>";
    // VAL_ on an environment variable: the variable's name.
    std::string name;
    std::vector<ValueDescription> descriptions;
};

struct Signal {
    std::string name;
    std::string multiplexer_indicator;  // "", "M", or a mark beginning with "m"
    std::int32_t start_bit = 0;
    std::int32_t size = 0;
    std::int32_t byte_order = 0;
    char sign = '+';
    double factor = 1.0;
    double offset = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    std::string unit;
    std::vector<std::string> receivers;
};

struct Message {
    std::uint32_t id = 0;  // as written, extended-frame flag bit included
    std::string name;
    std::int32_t size = 0;
    std::string transmitter;
    std::vector<Signal> signals;
};

struct Comment {
    enum class Type : std::int32_t { Node = 0, Message = 1, Signal = 2, EnvVar = 3, Generic = 4 };

    Type type = Type::Generic;
    std::uint32_t id = 0;
    std::string name;
    std::string comment;
};

struct AttributeDefinition {
    enum class ObjectType : std::int32_t {
        Node = 0,
        Message = 1,
        Signal = 2,
        EnvVar = 3,
        NodeSignalRel = 4,
        NodeEvRel = 5,
        NodeBoRel = 6,
        None = 7,
    };

    ObjectType object_type = ObjectType::None;
    std::string name;
    std::string value_type;  // "INT", "HEX", "FLOAT", "STRING", "ENUM" or empty
    std::vector<std::string> enum_values;
    double min = 0.0;
    double max = 0.0;
    std::string default_value;
};

struct AttributeValue {
    // Same enumerators and numbers as AttributeDefinition::ObjectType, but a
    // type of its own.
    enum class ObjectType : std::int32_t {
        Node = 0,
        Message = 1,
        Signal = 2,
        EnvVar = 3,
        NodeSignalRel = 4,
        NodeEvRel = 5,
        NodeBoRel = 6,
        None = 7,
    };

    std::string name;
    ObjectType object_type = ObjectType::None;
    std::string object_name;
    std::uint32_t message_id = 0;
    std::string second_object_name;
    std::string value;  // the token's text as written; numbers stay text
};

struct EnvironmentVariable {
    std::string name;
    std::int32_t type = 0;
    double min = 0.0;
    double max = 0.0;
    std::string unit;
    double initial_value = 0.0;
    std::int32_t id = 0;
    std::vector<std::string> access_nodes;
};

struct SignalGroup {
    std::uint32_t message_id = 0;
    std::string name;
    std::int32_t value = 0;
    std::vector<std::string> signals;
};

struct SignalExtendedValueType {
    std::uint32_t message_id = 0;
    std::string signal_name;
    std::int32_t value_type = 0;
};

struct MessageTransmitter {
    std::uint32_t message_id = 0;
    std::vector<std::string> transmitters;
};

struct DbcFile {
    std::string filename;
    std::string version;
    std::vector<std::string> new_symbols;
    std::uint32_t baudrate = 0;
    std::int32_t btr1 = 0;
    std::int32_t btr2 = 0;
    std::vector<std::string> nodes;
    std::vector<ValueTable> value_tables;
    std::vector<Message> messages;
    std::vector<Comment> comments;
    std::vector<AttributeDefinition> attribute_definitions;
    std::vector<AttributeValue> attribute_values;
    std::vector<EnvironmentVariable> environment_variables;
    std::vector<SignalGroup> signal_groups;
    std::vector<SignalExtendedValueType> signal_extended_value_types;
    std::vector<MessageTransmitter> message_transmitters;
};

}  // namespace dbc
