// The records a LIN node capability file is read into. Plain structures,
// value-initialised, holding nested records by value; clauses that may be
// missing are optionals. A string is a view into the text (or, when the lexer
// re-encoded it, into the arena), a list a view of an exact array in the
// arena. The root, NcfFile, owns what all of them view: the text and the
// arena. Numbers keep the units the file writes them in.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "common/arena.h"
#include "common/diagnostic.h"

namespace ncf {

using common::Diagnostic;

struct NcfBitrateDefinition {
    std::string_view type;  // "automatic", "select" or "fixed"
    std::optional<double> min_br;
    std::optional<double> max_br;
    common::List<double> rates;
    std::optional<double> fixed_rate;
};

struct NcfGeneralDef {
    std::string_view protocol_version;
    std::int32_t supplier_id = 0;
    std::int32_t function_id = 0;
    std::int32_t variant_id = 0;
    NcfBitrateDefinition bitrate;
    std::optional<bool> sends_wake_up_signal;
    std::optional<double> volt_from;
    std::optional<double> volt_to;
    std::optional<double> temp_from;
    std::optional<double> temp_to;
    std::optional<std::string_view> conformance;
};

struct NcfDiagnosticDef {
    std::int32_t nad_lhs = 0;
    std::optional<std::int32_t> nad_rhs;  // the upper end of "NAD = a to b"
    common::List<std::int32_t> nad_list;  // the values after the first of "NAD = a, b, c"
    std::optional<std::int32_t> diagnostic_class;
    std::optional<double> p2_min;
    std::optional<double> st_min;
    std::optional<double> n_as_timeout;
    std::optional<double> n_cr_timeout;
    common::List<std::int32_t> support_sids;
    std::optional<std::int32_t> max_message_length;
};

struct NcfInitValue {
    bool is_array = false;
    std::int32_t scalar = 0;
    common::List<std::int32_t> array_values;
};

struct NcfSignalProperties {
    NcfInitValue init_value;
    std::int32_t size = 0;
    std::int32_t offset = 0;
    std::optional<std::string_view> encoding_name;
};

struct NcfSignalDef {
    std::string_view name;
    NcfSignalProperties properties;
};

struct NcfFrameProperties {
    std::int32_t length = 0;
    std::optional<std::int32_t> min_period;
    std::optional<std::int32_t> max_period;
    std::optional<std::string_view> event_triggered_frame;
};

struct NcfSingleFrame {
    std::string_view kind;  // "publish" or "subscribe"
    std::string_view name;
    NcfFrameProperties properties;
    common::List<NcfSignalDef> signals;
};

struct NcfLogicalValue {
    std::int32_t signal_value = 0;
    std::optional<std::string_view> text_info;
};

struct NcfPhysicalRange {
    std::int32_t min_value = 0;
    std::int32_t max_value = 0;
    double scale = 0.0;
    double offset_val = 0.0;
    std::optional<std::string_view> text_info;
};

struct NcfEncodingValue {
    std::string_view type;  // "logical", "physical", "bcd" or "ascii"
    std::optional<NcfLogicalValue> logical_value;
    std::optional<NcfPhysicalRange> physical_range;
};

struct NcfEncodingEntry {
    std::string_view name;
    common::List<NcfEncodingValue> values;
};

struct NcfStatusManagement {
    std::string_view response_error;
    common::List<std::string_view> fault_state_signals;
};

struct NcfNodeDef {
    std::string_view name;
    NcfGeneralDef general;
    NcfDiagnosticDef diagnostic;
    common::List<NcfSingleFrame> frames;
    common::List<NcfEncodingEntry> encodings;
    NcfStatusManagement status;
    std::optional<std::string_view> free_text;
};

struct NcfFile {
    std::string_view filename;
    std::string_view language_version;
    common::List<NcfNodeDef> nodes;

    // What the views above point into. Moving the root leaves them in place.
    std::shared_ptr<const void> text;
    common::Arena arena;
};

}  // namespace ncf
