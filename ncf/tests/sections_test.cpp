// The sections of a node block, clause by clause: optional clauses, the fixed
// clause order, values of the wrong kind and what each costs in reports.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ncf/tests/helpers.h"

namespace ncf {
namespace {

using testutil::NodeText;
using testutil::messages;
using testutil::parseText;

// One scenario: a whole file with one node, a callback that inspects that node, and the exact
// report messages expected, in order.
struct Case {
    std::string name;
    std::string text;  // a whole file of one node
    // Gets the single node parsed from text. It may assume the node exists, because run asserts
    // that first.
    std::function<void(const NcfNodeDef&)> check;
    // Expected diagnostic messages in report order. An empty list means the text must parse with
    // no reports at all.
    std::vector<std::string> messages;
    // Only the first reports are checked; the rest is the cascade that the
    // leftover token causes in the rules after it.
    bool leadingOnly = false;
};

// Parses each case's text separately, checks its node, then compares the report messages.
// SCOPED_TRACE tags any failure with the case name, because every case in a list shares one test
// body.
void run(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parseText(c.text);
        // ASSERT_EQ returns from run itself, not only from this case. A case that yields zero
        // nodes or two nodes therefore skips every later case in the same list. It also guards the
        // nodes[0] access below.
        ASSERT_EQ(parsed.file.nodes.size(), 1u);
        c.check(parsed.file.nodes[0]);
        auto got = messages(parsed.diagnostics);
        // Truncation only ever shortens the list. With leadingOnly set and, say, five reports
        // against two expected, only the first two are compared. If fewer reports arrive than
        // expected, nothing is cut and the comparison fails.
        if (c.leadingOnly && got.size() > c.messages.size()) got.resize(c.messages.size());
        EXPECT_EQ(got, c.messages);
    }
}

// The four clauses each general case here writes before bitrate. The supplier value 0x7FFF is read
// as 32767. The trailing space lets the next clause be appended directly.
const std::string kMandatory = "LIN_protocol_version = \"2.1\" ; supplier = 0x7FFF ; function = 2 ; variant = 3 ; ";

// Puts the clauses inside a general block of an otherwise default node text, so only the general
// section differs between cases.
std::string general(const std::string& inside) {
    NodeText node;
    node.general = "general { " + inside + " }";
    return node.str();
}

// Mandatory clauses plus a bitrate clause ending in ';', so each bitrate case varies only the
// value text.
std::string bitrate(const std::string& rate) { return general(kMandatory + "bitrate = " + rate + " ;"); }

// Fixes the bitrate at 19.2 kbps so that only the optional clauses after it are under test. Their
// order matters, as the order cases below show.
std::string generalOptional(const std::string& clauses) {
    return general(kMandatory + "bitrate = 19.2 kbps ; " + clauses);
}

// Walks from the plain clauses to each kind of bad value, checking which fields keep their
// defaults and what each mistake costs in reports.
TEST(NcfGeneral, Clauses) {
    using V = std::vector<double>;
    run({
        {"mandatory clauses only", bitrate("automatic"),
         [](const NcfNodeDef& n) {
             // With only mandatory clauses, every optional member stays unset and the automatic
             // bitrate carries neither limits nor a rate list.
             const NcfGeneralDef& g = n.general;
             EXPECT_EQ(g.protocol_version, "2.1");
             // 0x7FFF in kMandatory comes back as 32767, so integer clauses accept hexadecimal.
             EXPECT_EQ(g.supplier_id, 32767);
             EXPECT_EQ(g.function_id, 2);
             EXPECT_EQ(g.variant_id, 3);
             EXPECT_EQ(g.bitrate.type, "automatic");
             EXPECT_FALSE(g.bitrate.min_br || g.bitrate.max_br || g.bitrate.fixed_rate);
             EXPECT_TRUE(g.bitrate.rates.empty());
             EXPECT_FALSE(g.sends_wake_up_signal || g.volt_from || g.volt_to || g.temp_from || g.temp_to ||
                          g.conformance);
         },
         {}},
        {"automatic with max only", bitrate("automatic max 20 kbps"),
         [](const NcfNodeDef& n) {
             EXPECT_FALSE(n.general.bitrate.min_br);
             // min is left out while max is still read, so the two limits are optional
             // independently of each other.
             EXPECT_EQ(n.general.bitrate.max_br, 20.0);
         },
         {}},
        {"automatic with max before min", bitrate("automatic max 20 kbps min 1 kbps"),
         [](const NcfNodeDef& n) {
             // After max and its unit, the reader expects ';' and meets 'min', so min is never
             // stored. The first two reports are that mismatch and the block's closing check
             // meeting the same token; later ones are cascade.
             EXPECT_FALSE(n.general.bitrate.min_br);
             EXPECT_EQ(n.general.bitrate.max_br, 20.0);
         },
         {"Expected ;, found 'min'", "Expected }, found 'min'"}, true},
        {"select", bitrate("select { 9.6 kbps, 19.2 kbps }"),
         [](const NcfNodeDef& n) {
             EXPECT_EQ(n.general.bitrate.type, "select");
             // A select list keeps its rates in source order, and fixed_rate stays unset.
             EXPECT_EQ(n.general.bitrate.rates, (V{9.6, 19.2}));
             EXPECT_FALSE(n.general.bitrate.fixed_rate);
         },
         {}},
        {"select with a rate lacking kbps", bitrate("select { 9.6, 19.2 kbps }"),
         [](const NcfNodeDef& n) { EXPECT_EQ(n.general.bitrate.rates, (V{9.6, 19.2})); },
         {"Expected kbps, found ','"}},
        {"fixed", bitrate("19.2 kbps"),
         [](const NcfNodeDef& n) {
             const NcfBitrateDefinition& b = n.general.bitrate;
             EXPECT_EQ(b.type, "fixed");
             // A bare number with kbps is taken as type "fixed" and stored in fixed_rate, with no
             // limits and no rate list.
             EXPECT_EQ(b.fixed_rate, 19.2);
             EXPECT_FALSE(b.min_br || b.max_br);
             EXPECT_TRUE(b.rates.empty());
         },
         {}},
        {"fixed with a word for the rate", bitrate("fast kbps"),
         [](const NcfNodeDef& n) { EXPECT_EQ(n.general.bitrate.fixed_rate, 0.0); },
         {"Expected number, found 'fast'"}},
        {"wake-up yes", generalOptional("sends_wake_up_signal = yes ;"),
         [](const NcfNodeDef& n) { EXPECT_EQ(n.general.sends_wake_up_signal, true); }, {}},
        {"wake-up no", generalOptional("sends_wake_up_signal = no ;"),
         [](const NcfNodeDef& n) { EXPECT_EQ(n.general.sends_wake_up_signal, false); }, {}},
        {"wake-up quoted yes", generalOptional("sends_wake_up_signal = \"yes\" ;"),
         [](const NcfNodeDef& n) { EXPECT_EQ(n.general.sends_wake_up_signal, true); }, {}},
        {"wake-up quoted other", generalOptional("sends_wake_up_signal = \"YES\" ;"),
         [](const NcfNodeDef& n) { EXPECT_EQ(n.general.sends_wake_up_signal, false); }, {}},
        {"wake-up number", generalOptional("sends_wake_up_signal = 1 ;"),
         [](const NcfNodeDef& n) { EXPECT_FALSE(n.general.sends_wake_up_signal); },
         {"Expected 'yes' or 'no'", "Expected ;, found '1'", "Expected }, found '1'"}, true},
        {"ranges and conformance",
         generalOptional("volt_range = 7.0, 18 ; temp_range = -40, 85.5 ; conformance = \"LIN2.1\" ;"),
         [](const NcfNodeDef& n) {
             // The integers 18 and -40 are accepted where a number is read and come back as
             // doubles. The leading minus sign belongs to the number.
             EXPECT_EQ(n.general.volt_from, 7.0);
             EXPECT_EQ(n.general.volt_to, 18.0);
             EXPECT_EQ(n.general.temp_from, -40.0);
             EXPECT_EQ(n.general.temp_to, 85.5);
             EXPECT_EQ(n.general.conformance, "LIN2.1");
         },
         {}},
        {"range with a word", generalOptional("volt_range = x, 18 ;"),
         [](const NcfNodeDef& n) {
             // A word as the lower bound gives 0.0 and one report. The word is consumed, since no
             // comma report follows, so the upper bound 18 is still read.
             EXPECT_EQ(n.general.volt_from, 0.0);
             EXPECT_EQ(n.general.volt_to, 18.0);
         },
         {"Expected number, found 'x'"}},
        {"range without its comma", generalOptional("temp_range = 1 2 ;"),
         [](const NcfNodeDef& n) {
             // The comma check reports '2' without consuming it, so 2 is then read as the upper
             // bound and the clause costs a single report.
             EXPECT_EQ(n.general.temp_from, 1.0);
             EXPECT_EQ(n.general.temp_to, 2.0);
         },
         {"Expected ,, found '2'"}},
        {"volt_range before sends_wake_up_signal",
         generalOptional("volt_range = 1, 2 ; sends_wake_up_signal = yes ;"),
         [](const NcfNodeDef& n) {
             // The optional clauses have a fixed order. Once volt_range is read,
             // sends_wake_up_signal is no longer accepted. The general block's closer and then the
             // node rule expecting a diagnostic section both report the leftover word.
             EXPECT_EQ(n.general.volt_to, 2.0);
             EXPECT_FALSE(n.general.sends_wake_up_signal);
         },
         {"Expected }, found 'sends_wake_up_signal'", "Expected diagnostic, found 'sends_wake_up_signal'"}, true},
        {"conformance before temp_range", generalOptional("conformance = \"c\" ; temp_range = 1, 2 ;"),
         [](const NcfNodeDef& n) {
             // conformance is checked last among these clauses, so temp_range after it is not read
             // and both temperature bounds stay unset.
             EXPECT_EQ(n.general.conformance, "c");
             EXPECT_FALSE(n.general.temp_from || n.general.temp_to);
         },
         {"Expected }, found 'temp_range'"}, true},
        {"unquoted strings",
         general("LIN_protocol_version = 2.1 ; supplier = 1 ; function = 2 ; variant = 3 ; bitrate = 10 kbps ; "
                 "conformance = yes ;"),
         [](const NcfNodeDef& n) {
             // Unquoted 2.1 and yes are still stored as text. Each costs one "Expected string
             // literal" report, which carries no found part.
             EXPECT_EQ(n.general.protocol_version, "2.1");
             EXPECT_EQ(n.general.conformance, "yes");
         },
         {"Expected string literal", "Expected string literal"}},
        {"integers of the wrong kind",
         general("LIN_protocol_version = \"2.1\" ; supplier = \"x\" ; function = 1.5 ; variant = ; "
                 "bitrate = 10 kbps ;"),
         [](const NcfNodeDef& n) {
             // Each bad integer leaves 0 but is consumed along with its report. bitrate is still
             // read afterwards as 10.0, so these errors do not end the block.
             EXPECT_EQ(n.general.supplier_id, 0);
             EXPECT_EQ(n.general.function_id, 0);
             EXPECT_EQ(n.general.variant_id, 0);
             EXPECT_EQ(n.general.bitrate.fixed_rate, 10.0);
         },
         // The semicolon taken as the variant leaves "bitrate" to expect(;).
         {"Expected integer, found 'x'", "Expected integer, found '1.5'", "Expected integer, found ';'",
          "Expected ;, found 'bitrate'"}},
        {"missing equals sign consumes nothing",
         general("LIN_protocol_version = \"2.1\" ; supplier 5 ; function = 2 ; variant = 3 ; bitrate = 10 kbps ;"),
         [](const NcfNodeDef& n) { EXPECT_EQ(n.general.supplier_id, 5); }, {"Expected =, found '5'"}},
    });
}

// Same pattern as general, for the diagnostic section.
std::string diagnostic(const std::string& inside) {
    NodeText node;
    node.diagnostic = "diagnostic { " + inside + " }";
    return node.str();
}

// NAD forms, timing units, clause order and wrong value kinds in the diagnostic section.
TEST(NcfDiagnostic, Clauses) {
    using I = std::vector<std::int32_t>;
    run({
        {"single NAD only", diagnostic("NAD = 0x10 ;"),
         [](const NcfNodeDef& n) {
             // With only NAD, a single value goes to nad_lhs, there is no range end or list, and
             // every other diagnostic field stays unset.
             const NcfDiagnosticDef& d = n.diagnostic;
             EXPECT_EQ(d.nad_lhs, 16);
             EXPECT_FALSE(d.nad_rhs);
             EXPECT_TRUE(d.nad_list.empty());
             EXPECT_FALSE(d.diagnostic_class || d.p2_min || d.st_min || d.n_as_timeout || d.n_cr_timeout ||
                          d.max_message_length);
             EXPECT_TRUE(d.support_sids.empty());
         },
         {}},
        {"NAD range", diagnostic("NAD = 1 to 5 ;"),
         [](const NcfNodeDef& n) {
             // The form "1 to 5" fills nad_lhs and nad_rhs and leaves the list empty.
             EXPECT_EQ(n.diagnostic.nad_lhs, 1);
             EXPECT_EQ(n.diagnostic.nad_rhs, 5);
             EXPECT_TRUE(n.diagnostic.nad_list.empty());
         },
         {}},
        {"NAD list", diagnostic("NAD = 1, 2, 3 ;"),
         [](const NcfNodeDef& n) {
             // In a list, the first value goes to nad_lhs and only the rest go to nad_list: "1, 2,
             // 3" gives 1 and {2, 3}.
             EXPECT_EQ(n.diagnostic.nad_lhs, 1);
             EXPECT_FALSE(n.diagnostic.nad_rhs);
             EXPECT_EQ(n.diagnostic.nad_list, (I{2, 3}));
         },
         {}},
        {"fractional timing", diagnostic("NAD = 1 ; P2_min = 12.5 ms ;"),
         [](const NcfNodeDef& n) { EXPECT_EQ(n.diagnostic.p2_min, 12.5); }, {}},
        {"timing without ms", diagnostic("NAD = 1 ; ST_min = 5 ; N_As_timeout = 7 ms ;"),
         [](const NcfNodeDef& n) {
             // A missing ms costs one report, but the value 5 is kept and the next timing clause
             // is still read.
             EXPECT_EQ(n.diagnostic.st_min, 5.0);
             EXPECT_EQ(n.diagnostic.n_as_timeout, 7.0);
         },
         {"Expected ms, found ';'"}},
        {"P2_min after ST_min", diagnostic("NAD = 1 ; ST_min = 5 ms ; P2_min = 50 ms ;"),
         [](const NcfNodeDef& n) {
             // P2_min comes before ST_min in the fixed order, so it is not accepted after ST_min
             // and stays unset.
             EXPECT_EQ(n.diagnostic.st_min, 5.0);
             EXPECT_FALSE(n.diagnostic.p2_min);
         },
         {"Expected }, found 'P2_min'"}, true},
        {"support_sid with an equals sign", diagnostic("NAD = 1 ; support_sid = { 0xB0 } ;"),
         [](const NcfNodeDef& n) { EXPECT_EQ(n.diagnostic.support_sids, (I{0})); },
         {"Expected {, found '='", "Expected integer, found '='", "Expected }, found '{'", "Expected ;, found '{'",
          "Expected }, found '{'"},
         true},
        {"values of the wrong kind",
         diagnostic("NAD = 1 ; diagnostic_class = 1.5 ; N_Cr_timeout = \"a\" ms ; max_message_length = 0x10 ;"),
         [](const NcfNodeDef& n) {
             // 1.5 where an integer is needed gives 0. A string for the timeout gives 0.0, and the
             // ms after it is still matched, since no unit report appears. 0x10 is read as 16.
             EXPECT_EQ(n.diagnostic.diagnostic_class, 0);
             EXPECT_EQ(n.diagnostic.n_cr_timeout, 0.0);
             EXPECT_EQ(n.diagnostic.max_message_length, 16);
         },
         {"Expected integer, found '1.5'", "Expected number, found 'a'"}},
    });
}

// Same pattern as general, for the frames section.
std::string frames(const std::string& inside) {
    NodeText node;
    node.frames = "frames { " + inside + " }";
    return node.str();
}

// Wraps the signal text in one published frame F of length 1, the least surrounding text needed to
// reach a signal list.
std::string signals(const std::string& inside) {
    return frames("publish F { length = 1 ; signals { " + inside + " } }");
}

// at() throws instead of reading past the end when a case yields no frame or signal. The exception
// ends the whole test rather than just that case.
const NcfSignalProperties& firstSignal(const NcfNodeDef& n) { return n.frames.at(0).signals.at(0).properties; }

// Frame clauses and signal properties, including their order rules and leftover-token cascades.
TEST(NcfFrames, Clauses) {
    using I = std::vector<std::int32_t>;
    run({
        {"empty frames block", frames(""), [](const NcfNodeDef& n) { EXPECT_TRUE(n.frames.empty()); }, {}},
        {"length only", frames("publish F { length = 8 ; }"),
         [](const NcfNodeDef& n) {
             // A frame with only a length keeps its kind and name as written; the periods and
             // event_triggered_frame stay unset and it has no signals.
             ASSERT_EQ(n.frames.size(), 1u);
             const NcfSingleFrame& f = n.frames[0];
             EXPECT_EQ(f.kind, "publish");
             EXPECT_EQ(f.name, "F");
             EXPECT_EQ(f.properties.length, 8);
             EXPECT_FALSE(f.properties.min_period || f.properties.max_period || f.properties.event_triggered_frame);
             EXPECT_TRUE(f.signals.empty());
         },
         {}},
        {"subscribed, numeric name, hexadecimal length, empty signals",
         frames("subscribe 5 { length = 0x10 ; signals { } }"),
         [](const NcfNodeDef& n) {
             // The numeric name 5 is kept as the text "5", the length 0x10 becomes 16, and an
             // empty signals block leaves the list empty without a report.
             ASSERT_EQ(n.frames.size(), 1u);
             EXPECT_EQ(n.frames[0].kind, "subscribe");
             EXPECT_EQ(n.frames[0].name, "5");
             EXPECT_EQ(n.frames[0].properties.length, 16);
             EXPECT_TRUE(n.frames[0].signals.empty());
         },
         {}},
        {"max_period before min_period",
         frames("publish F { length = 1 ; max_period = 100 ms ; min_period = 10 ms ; }"),
         [](const NcfNodeDef& n) {
             // min_period is not accepted after max_period. Both closing checks then report the
             // same leftover token, and periods are compared as integers.
             EXPECT_EQ(n.frames.at(0).properties.max_period, 100);
             EXPECT_FALSE(n.frames.at(0).properties.min_period);
         },
         {"Expected }, found 'min_period'", "Expected }, found 'min_period'"}, true},
        {"fractional period", frames("publish F { length = 1 ; min_period = 10.5 ms ; }"),
         [](const NcfNodeDef& n) { EXPECT_EQ(n.frames.at(0).properties.min_period, 0); },
         {"Expected integer, found '10.5'"}},
        {"event-triggered frame", frames("publish F { length = 1 ; event_triggered_frame = E ; }"),
         [](const NcfNodeDef& n) { EXPECT_EQ(n.frames.at(0).properties.event_triggered_frame, "E"); }, {}},
        {"event-triggered frame without semicolon", frames("publish F { length = 1 ; event_triggered_frame = E }"),
         [](const NcfNodeDef& n) { EXPECT_EQ(n.frames.at(0).properties.event_triggered_frame, "E"); },
         {"Expected ;, found '}'"}},
        {"scalar init_value", signals("S { init_value = 5 ; }"),
         [](const NcfNodeDef& n) {
             // A scalar init value leaves is_array false and the array list empty.
             const NcfInitValue& v = firstSignal(n).init_value;
             EXPECT_FALSE(v.is_array);
             EXPECT_EQ(v.scalar, 5);
             EXPECT_TRUE(v.array_values.empty());
         },
         {}},
        {"array init_value", signals("S { init_value = { 1, 2, 3 } ; }"),
         [](const NcfNodeDef& n) {
             // An array init value keeps scalar at 0 and stores the values in source order.
             const NcfInitValue& v = firstSignal(n).init_value;
             EXPECT_TRUE(v.is_array);
             EXPECT_EQ(v.scalar, 0);
             EXPECT_EQ(v.array_values, (I{1, 2, 3}));
         },
         {}},
        {"empty array init_value", signals("S { init_value = { } ; }"),
         [](const NcfNodeDef& n) { EXPECT_EQ(firstSignal(n).init_value.array_values, (I{0})); },
         {"Expected integer, found '}'", "Expected }, found ';'"}},
        {"properties in any order", signals("S { offset = 0x10 ; init_value = 7 ; size = 4 ; }"),
         [](const NcfNodeDef& n) {
             // Signal properties may come in any order; the hex offset 0x10 becomes 16, and no
             // encoding name is set.
             EXPECT_EQ(firstSignal(n).offset, 16);
             EXPECT_EQ(firstSignal(n).init_value.scalar, 7);
             EXPECT_EQ(firstSignal(n).size, 4);
             EXPECT_FALSE(firstSignal(n).encoding_name);
         },
         {}},
        {"repeated property", signals("S { size = 1 ; size = 2 ; }"),
         [](const NcfNodeDef& n) { EXPECT_EQ(firstSignal(n).size, 1); }, {"Expected }, found 'size'"}, true},
        {"encoding name only", signals("S { Enc ; }"),
         [](const NcfNodeDef& n) {
             // A bare identifier is taken as the encoding name, while size, offset and init value
             // keep their defaults.
             EXPECT_EQ(firstSignal(n).encoding_name, "Enc");
             EXPECT_EQ(firstSignal(n).size, 0);
             EXPECT_EQ(firstSignal(n).offset, 0);
             EXPECT_FALSE(firstSignal(n).init_value.is_array);
         },
         {}},
        {"property after the encoding name", signals("S { size = 1 ; Enc ; offset = 2 ; }"),
         [](const NcfNodeDef& n) {
             // The encoding name ends the property list, so an offset after it is not read and
             // stays 0.
             EXPECT_EQ(firstSignal(n).encoding_name, "Enc");
             EXPECT_EQ(firstSignal(n).offset, 0);
         },
         {"Expected }, found 'offset'"}, true},
        {"signals in order", signals("A { size = 1 ; } B { size = 2 ; }"),
         [](const NcfNodeDef& n) {
             // Two signals are kept in source order with their own properties.
             ASSERT_EQ(n.frames.at(0).signals.size(), 2u);
             EXPECT_EQ(n.frames[0].signals[0].name, "A");
             EXPECT_EQ(n.frames[0].signals[1].name, "B");
             EXPECT_EQ(n.frames[0].signals[1].properties.size, 2);
         },
         {}},
        {"signal named like a keyword ends the list", signals("size { size = 8 ; }"),
         [](const NcfNodeDef& n) { EXPECT_TRUE(n.frames.at(0).signals.empty()); }, {"Expected }, found 'size'"},
         true},
    });
}

// Same pattern as general, for the encoding section.
std::string encoding(const std::string& inside) {
    NodeText node;
    node.encoding = "encoding { " + inside + " }";
    return node.str();
}

// Like firstSignal, at() throws rather than reading past the end if no entry or value was parsed.
const NcfEncodingValue& firstValue(const NcfNodeDef& n) { return n.encodings.at(0).values.at(0); }

// Value-line kinds inside an encoding entry, with optional text fields and bad numeric fields.
TEST(NcfEncoding, Clauses) {
    run({
        {"empty encoding block", encoding(""), [](const NcfNodeDef& n) { EXPECT_TRUE(n.encodings.empty()); }, {}},
        {"logical and physical values",
         encoding("E { logical_value, 0, \"off\" ; logical_value, 1, \"on\" ; "
                  "physical_value, 2, 254, 0.5, -10, \"\xB0"
                  "C\" ; }"),
         [](const NcfNodeDef& n) {
             // The leading word picks the value type: logical lines fill only logical_value and
             // physical lines fill only physical_range.
             ASSERT_EQ(n.encodings.size(), 1u);
             const NcfEncodingEntry& e = n.encodings[0];
             EXPECT_EQ(e.name, "E");
             ASSERT_EQ(e.values.size(), 3u);
             for (int i = 0; i < 2; ++i) {
                 EXPECT_EQ(e.values[i].type, "logical");
                 ASSERT_TRUE(e.values[i].logical_value);
                 // The loop index matches the signal values 0 and 1 written on the two logical
                 // lines.
                 EXPECT_EQ(e.values[i].logical_value->signal_value, i);
                 EXPECT_FALSE(e.values[i].physical_range);
             }
             EXPECT_EQ(e.values[0].logical_value->text_info, "off");
             EXPECT_EQ(e.values[1].logical_value->text_info, "on");
             const NcfEncodingValue& p = e.values[2];
             EXPECT_EQ(p.type, "physical");
             EXPECT_FALSE(p.logical_value);
             ASSERT_TRUE(p.physical_range);
             // Physical fields are read in order: raw minimum, raw maximum, scale, offset, then
             // the optional text. The integer -10 comes back as -10.0.
             EXPECT_EQ(p.physical_range->min_value, 2);
             EXPECT_EQ(p.physical_range->max_value, 254);
             EXPECT_EQ(p.physical_range->scale, 0.5);
             EXPECT_EQ(p.physical_range->offset_val, -10.0);
             // The expected text is not the byte sequence written in the input, since an extra
             // byte precedes the one given. So text_info does not hold the raw input bytes.
             EXPECT_EQ(p.physical_range->text_info, "\xC2\xB0"
                                                    "C");
         },
         {}},
        {"logical value without text", encoding("E { logical_value, 3 ; }"),
         [](const NcfNodeDef& n) {
             // Text after the signal value is optional; when absent, text_info stays unset.
             EXPECT_EQ(firstValue(n).logical_value->signal_value, 3);
             EXPECT_FALSE(firstValue(n).logical_value->text_info);
         },
         {}},
        {"physical value without text", encoding("E { physical_value, 0, 10, 1, 0 ; }"),
         [](const NcfNodeDef& n) { EXPECT_FALSE(firstValue(n).physical_range->text_info); }, {}},
        {"fractional raw minimum", encoding("E { physical_value, 0.5, 10, 2, 1 ; }"),
         [](const NcfNodeDef& n) {
             // 0.5 where the raw minimum needs an integer gives 0 and one report. The remaining
             // fields are still read in place.
             const NcfPhysicalRange& r = *firstValue(n).physical_range;
             EXPECT_EQ(r.min_value, 0);
             EXPECT_EQ(r.max_value, 10);
             EXPECT_EQ(r.scale, 2.0);
             EXPECT_EQ(r.offset_val, 1.0);
         },
         {"Expected integer, found '0.5'"}},
        {"word for the scale", encoding("E { physical_value, 0, 10, x, 1 ; }"),
         [](const NcfNodeDef& n) { EXPECT_EQ(firstValue(n).physical_range->scale, 0.0); },
         {"Expected number, found 'x'"}},
        {"missing comma", encoding("E { logical_value 1 ; }"),
         [](const NcfNodeDef& n) { EXPECT_EQ(firstValue(n).logical_value->signal_value, 1); },
         {"Expected ,, found '1'"}},
        {"bcd and ascii", encoding("E { bcd_value ; ascii_value ; }"),
         [](const NcfNodeDef& n) {
             // bcd and ascii lines carry no values, so neither optional member is filled.
             const auto& values = n.encodings.at(0).values;
             ASSERT_EQ(values.size(), 2u);
             EXPECT_EQ(values[0].type, "bcd");
             EXPECT_EQ(values[1].type, "ascii");
             for (const auto& v : values) EXPECT_FALSE(v.logical_value || v.physical_range);
         },
         {}},
        {"identifier line ends the entry and starts the next",
         encoding("E { logical_value, 1 ; Other { bcd_value ; }"),
         [](const NcfNodeDef& n) {
             // An identifier inside an entry closes that entry with one report and starts a new
             // entry under that name. The helper's closing brace then ends the block, leaving two
             // entries.
             ASSERT_EQ(n.encodings.size(), 2u);
             EXPECT_EQ(n.encodings[0].values.size(), 1u);
             EXPECT_EQ(n.encodings[1].name, "Other");
             EXPECT_EQ(n.encodings[1].values.at(0).type, "bcd");
         },
         {"Expected }, found 'Other'"}},
    });
}

// Same pattern as general; the section keyword is status_management.
std::string status(const std::string& inside) {
    NodeText node;
    node.status = "status_management { " + inside + " }";
    return node.str();
}

// The response_error value is taken as any token, even ';', as the last case shows. The clause's
// own ';' check then meets the block's '}'.
TEST(NcfStatus, Clauses) {
    using S = std::vector<std::string>;
    run({
        {"response error only", status("response_error = E ;"),
         [](const NcfNodeDef& n) {
             // Without fault_state_signals, the list stays empty and no report is made.
             EXPECT_EQ(n.status.response_error, "E");
             EXPECT_TRUE(n.status.fault_state_signals.empty());
         },
         {}},
        {"fault state signals", status("response_error = E ; fault_state_signals = a, b, c ;"),
         [](const NcfNodeDef& n) { EXPECT_EQ(n.status.fault_state_signals, (S{"a", "b", "c"})); }, {}},
        {"response error taken whatever it is", status("response_error = ;"),
         [](const NcfNodeDef& n) { EXPECT_EQ(n.status.response_error, ";"); }, {"Expected ;, found '}'"}},
    });
}

}  // namespace
}  // namespace ncf
