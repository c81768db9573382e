// The records a DBC file is read into. Plain structures of a few words each: a
// string is a view into the text (or into the arena), a list a view of an
// exact array in the arena, in file order, and a reference from one record to
// another is kept as the name or number written in the file. The root,
// DbcFile, owns what all of them view: the text and the arena. A record made
// by its default constructor views nothing and stands on its own. Fields are
// ordered so that no padding is wasted; Python shows them in the order the
// binding describes.
#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "common/arena.h"
#include "common/diagnostic.h"

namespace dbc {

using common::Diagnostic;

struct ValueDescription {
    double value = 0.0;
    std::string_view description;
};

struct ValueTable {
    // VAL_TABLE_: the table's name. VAL_ on a signal: "<message id> <signal>";
    // VAL_ on an environment variable: the variable's name.
    std::string_view name;
    common::List<ValueDescription> descriptions;
};

struct Signal {
    std::string_view name;
    std::string_view multiplexer_indicator;  // "", "M", or a mark beginning with "m"
    std::int32_t start_bit = 0;
    std::int32_t size = 0;
    std::int32_t byte_order = 0;
    char sign = '+';
    double factor = 1.0;
    double offset = 0.0;
    double minimum = 0.0;
    double maximum = 0.0;
    std::string_view unit;
    common::List<std::string_view> receivers;
};

struct Message {
    std::uint32_t id = 0;  // as written, extended-frame flag bit included
    std::int32_t size = 0;
    std::string_view name;
    std::string_view transmitter;
    common::List<Signal> signals;
};

struct Comment {
    enum class Type : std::int32_t { Node = 0, Message = 1, Signal = 2, EnvVar = 3, Generic = 4 };

    Type type = Type::Generic;
    std::uint32_t id = 0;
    std::string_view name;
    std::string_view comment;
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
    std::string_view name;
    std::string_view value_type;  // "INT", "HEX", "FLOAT", "STRING", "ENUM" or empty
    common::List<std::string_view> enum_values;
    double min = 0.0;
    double max = 0.0;
    std::string_view default_value;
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

    ObjectType object_type = ObjectType::None;
    std::uint32_t message_id = 0;
    std::string_view name;
    std::string_view object_name;
    std::string_view second_object_name;
    std::string_view value;  // the token's text as written; numbers stay text
};

struct EnvironmentVariable {
    std::int32_t type = 0;
    std::int32_t id = 0;
    std::string_view name;
    double min = 0.0;
    double max = 0.0;
    double initial_value = 0.0;
    std::string_view unit;
    common::List<std::string_view> access_nodes;
};

struct SignalGroup {
    std::uint32_t message_id = 0;
    std::int32_t value = 0;
    std::string_view name;
    common::List<std::string_view> signals;
};

struct SignalExtendedValueType {
    std::uint32_t message_id = 0;
    std::int32_t value_type = 0;
    std::string_view signal_name;
};

struct MessageTransmitter {
    std::uint32_t message_id = 0;
    common::List<std::string_view> transmitters;
};

struct DbcFile {
    std::string_view filename;
    std::string_view version;
    common::List<std::string_view> new_symbols;
    std::uint32_t baudrate = 0;
    std::int32_t btr1 = 0;
    std::int32_t btr2 = 0;
    common::List<std::string_view> nodes;
    common::List<ValueTable> value_tables;
    common::List<Message> messages;
    common::List<Comment> comments;
    common::List<AttributeDefinition> attribute_definitions;
    common::List<AttributeValue> attribute_values;
    common::List<EnvironmentVariable> environment_variables;
    common::List<SignalGroup> signal_groups;
    common::List<SignalExtendedValueType> signal_extended_value_types;
    common::List<MessageTransmitter> message_transmitters;

    // What the views above point into. Moving the root leaves them in place.
    std::shared_ptr<const void> text;
    common::Arena arena;
};

}  // namespace dbc
