// Test helpers: parse a text and write everything the parse produced as lines
// of text, so that a test states its whole expected outcome in one string.
// Each record gets one line in a DBC-like form with every field shown; empty
// header fields and empty lists of the file are left out.
#pragma once

#include <gtest/gtest.h>

#include <charconv>
#include <string>
#include <vector>

#include "dbc/parser.h"

namespace dbc::test {

// Shortest text that reads back as the same double ("0.25", "-40", "1e+09").
inline std::string real(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

inline std::string joined(const common::List<std::string_view>& items, const char* separator) {
    std::string out;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i > 0) out += separator;
        out += items[i];
    }
    return out;
}

inline std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

inline const char* objectTypeName(int type) {
    static const char* const names[] = {"Node",          "Message",   "Signal",    "EnvVar",
                                        "NodeSignalRel", "NodeEvRel", "NodeBoRel", "None"};
    return type >= 0 && type < 8 ? names[type] : "?";
}

inline const char* commentTypeName(Comment::Type type) {
    static const char* const names[] = {"Node", "Message", "Signal", "EnvVar", "Generic"};
    const auto index = static_cast<int>(type);
    return index >= 0 && index < 5 ? names[index] : "?";
}

inline std::string describe(const Signal& s) {
    std::string out = "SG_ " + std::string(s.name);
    if (!s.multiplexer_indicator.empty()) out += " " + std::string(s.multiplexer_indicator);
    out += " : " + std::to_string(s.start_bit) + "|" + std::to_string(s.size) + "@" + std::to_string(s.byte_order);
    out += s.sign;
    out += " (" + real(s.factor) + "," + real(s.offset) + ") [" + real(s.minimum) + "|" + real(s.maximum) + "] ";
    out += quoted(s.unit) + " " + joined(s.receivers, ",");
    return out;
}

inline std::string describe(const Message& m) {
    return "BO_ " + std::to_string(m.id) + " " + std::string(m.name) + ": " + std::to_string(m.size) + " " +
           std::string(m.transmitter);
}

inline std::string describe(const ValueTable& t) {
    std::string out = "VAL_TABLE_ " + quoted(t.name);
    for (const ValueDescription& d : t.descriptions) out += " " + real(d.value) + " " + quoted(d.description);
    return out;
}

inline std::string describe(const Comment& c) {
    return std::string("CM_ ") + commentTypeName(c.type) + " " + std::to_string(c.id) + " " + quoted(c.name) + " " +
           quoted(c.comment);
}

inline std::string describe(const AttributeDefinition& d) {
    std::string enums;
    for (const std::string_view value : d.enum_values) enums += (enums.empty() ? "" : ",") + quoted(value);
    return std::string("BA_DEF_ ") + objectTypeName(static_cast<int>(d.object_type)) + " " + quoted(d.name) + " " +
           std::string(d.value_type) + " " + real(d.min) + " " + real(d.max) + " {" + enums + "} default " +
           quoted(d.default_value);
}

inline std::string describe(const AttributeValue& v) {
    return std::string("BA_ ") + objectTypeName(static_cast<int>(v.object_type)) + " " + quoted(v.name) + " " +
           quoted(v.object_name) + " " + std::to_string(v.message_id) + " " + quoted(v.second_object_name) + " = " +
           quoted(v.value);
}

inline std::string describe(const EnvironmentVariable& v) {
    return "EV_ " + std::string(v.name) + ": " + std::to_string(v.type) + " [" + real(v.min) + "|" + real(v.max) +
           "] " + quoted(v.unit) + " " + real(v.initial_value) + " " + std::to_string(v.id) + " " +
           joined(v.access_nodes, ",");
}

inline std::string describe(const SignalGroup& g) {
    return "SIG_GROUP_ " + std::to_string(g.message_id) + " " + std::string(g.name) + " " + std::to_string(g.value) +
           " : " + joined(g.signals, " ");
}

inline std::string describe(const SignalExtendedValueType& t) {
    return "SIG_VALTYPE_ " + std::to_string(t.message_id) + " " + std::string(t.signal_name) + " : " +
           std::to_string(t.value_type);
}

inline std::string describe(const MessageTransmitter& t) {
    return "BO_TX_BU_ " + std::to_string(t.message_id) + " : " + joined(t.transmitters, ",");
}

inline std::string describe(const Diagnostic& d) {
    return "error " + std::to_string(d.line) + ":" + std::to_string(d.column) + " " + d.message;
}

template <class Records>
void describeAll(std::string& out, const Records& records) {
    for (const auto& record : records) out += describe(record) + "\n";
}

// The records grouped by list, in the order of the fields of DbcFile.
inline std::string describe(const DbcFile& f) {
    std::string out;
    if (!f.version.empty()) out += "VERSION " + quoted(f.version) + "\n";
    if (!f.new_symbols.empty()) out += "NS_ " + joined(f.new_symbols, " ") + "\n";
    if (f.baudrate != 0 || f.btr1 != 0 || f.btr2 != 0) {
        out +=
            "BS_ " + std::to_string(f.baudrate) + " : " + std::to_string(f.btr1) + "," + std::to_string(f.btr2) + "\n";
    }
    if (!f.nodes.empty()) out += "BU_ " + joined(f.nodes, " ") + "\n";
    describeAll(out, f.value_tables);
    for (const Message& message : f.messages) {
        out += describe(message) + "\n";
        for (const Signal& signal : message.signals) out += "  " + describe(signal) + "\n";
    }
    describeAll(out, f.comments);
    describeAll(out, f.attribute_definitions);
    describeAll(out, f.attribute_values);
    describeAll(out, f.environment_variables);
    describeAll(out, f.signal_groups);
    describeAll(out, f.signal_extended_value_types);
    describeAll(out, f.message_transmitters);
    return out;
}

// Parses `text` and returns the file's lines followed by one line per
// diagnostic. An empty text goes with an empty file name, so that no file is
// opened.
inline std::string parseAndDescribe(const std::string& text) {
    DbcParser parser(text.empty() ? "" : "t.dbc", text);
    std::string out = describe(parser.parse());
    describeAll(out, parser.get_diagnostics());
    return out;
}

// One row of a table: a DBC text and everything its parse must produce.
struct Case {
    const char* input;
    const char* expected;
};

inline void expectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        EXPECT_EQ(parseAndDescribe(c.input), c.expected);
    }
}

}  // namespace dbc::test
