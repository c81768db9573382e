// The NCF parser: recursive descent with one token of look-ahead over the
// tokens of NcfLexer, filling an NcfFile. Problems become diagnostics; the only
// exception is the one of a file that cannot be read, from the constructor.
//
// Recovery is the same in every rule and there is no resynchronisation: a
// missing keyword or punctuation mark is reported and not consumed, a value of
// the wrong kind is reported and consumed, an optional clause is tried only at
// its place, and a loop ends at the first token that cannot start another
// element. Only the top level stops the parse, at a token it cannot place.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/diagnostic.h"
#include "common/parser_frame.h"
#include "ncf/lexer.h"
#include "ncf/records.h"

namespace ncf {

class NcfParser : public common::ParserFrame<NcfLexer, TokenType> {
public:
    // Takes `content` when it is not empty, otherwise reads the named file;
    // throws std::runtime_error("Cannot open file " + filename) when it cannot.
    // Reads the first token.
    NcfParser(const std::string& filename, common::Text content);

    // Runs the grammar once from the current token. A second call starts
    // where the first one stopped.
    NcfFile parse();

private:
    // Token operations, besides advance() and at() of the frame. The fast
    // paths are here so that every rule, in whichever file, gets them inlined.
    void expect(TokenType type) {
        if (current_.type == type) advance();
        else reportExpected(spellingOf(type));
    }
    // "Expected <what>, found '<current text>'".
    void reportExpected(std::string_view what);
    std::string_view expectString();
    std::int32_t expectInteger();
    double expectNumber();
    // The current token's text, whatever its kind, consumed: names that the
    // grammar takes without a check.
    std::string_view takeText();

    // Grammar rules, each named as the trace label it opens; the ...Clause
    // helpers read one clause of a rule and open no trace scope of their own.

    // File and node structure.
    void ncf_file(NcfFile& file);
    NcfNodeDef node_definition();
    std::string_view free_text();

    // General section.
    NcfGeneralDef general_definition();
    std::int32_t integerClause(TokenType keyword);
    void wakeUpClause(NcfGeneralDef& general);
    NcfBitrateDefinition bitrate_definition();
    double expectKbps();

    // Diagnostic section.
    NcfDiagnosticDef diagnostic_definition();
    void nadClause(NcfDiagnosticDef& diagnostic);
    double timeClause();
    void supportSidClause(NcfDiagnosticDef& diagnostic);

    // Frames and signals.
    common::List<NcfSingleFrame> frame_definition();
    NcfSingleFrame single_frame();
    NcfFrameProperties frame_properties();
    std::int32_t periodClause();
    common::List<NcfSignalDef> signal_definition();
    NcfSignalDef signal_entry();
    NcfSignalProperties signal_properties();
    NcfInitValue initValueClause();

    // Encodings and status management.
    common::List<NcfEncodingEntry> encoding_definition();
    NcfEncodingEntry encoding_entry();
    NcfEncodingValue encoding_value();
    std::optional<std::string_view> closingText();
    NcfStatusManagement status_management();

    // Lists gathered for exact(), one per nesting level and kind.
    common::Gathering<NcfNodeDef> nodes_;
    std::vector<NcfSingleFrame> frames_;
    std::vector<NcfSignalDef> signals_;
    std::vector<NcfEncodingEntry> encodings_;
    std::vector<NcfEncodingValue> values_;
    std::vector<std::int32_t> integers_;
    std::vector<double> reals_;
    std::vector<std::string_view> names_;
};

// The ENTER and EXIT trace lines of a rule.
using TraceScope = common::TraceScope<NcfParser>;

}  // namespace ncf
