// Shared pieces of the NCF parser tests.
#pragma once

#include <string>
#include <vector>

#include "ncf/parser.h"

namespace ncf::testutil {

struct Parsed {
    NcfFile file;
    std::vector<common::Diagnostic> diagnostics;
};

inline Parsed parseText(const std::string& text, const std::string& filename = "test.ncf") {
    NcfParser parser(filename, text);
    Parsed parsed;
    parsed.file = parser.parse();
    parsed.diagnostics = parser.get_diagnostics();
    return parsed;
}

inline std::vector<std::string> messages(const std::vector<common::Diagnostic>& diagnostics) {
    std::vector<std::string> out;
    for (const auto& d : diagnostics) out.push_back(d.message);
    return out;
}

// "L:C message", for checks that include positions.
inline std::vector<std::string> located(const std::vector<common::Diagnostic>& diagnostics) {
    std::vector<std::string> out;
    for (const auto& d : diagnostics) {
        out.push_back(std::to_string(d.line) + ":" + std::to_string(d.column) + " " + d.message);
    }
    return out;
}

// A complete file of one node whose sections can be replaced one at a time;
// every default section is clean.
struct NodeText {
    std::string general =
        "general { LIN_protocol_version = \"2.1\" ; supplier = 1 ; function = 2 ; variant = 3 ; "
        "bitrate = 19.2 kbps ; }";
    std::string diagnostic = "diagnostic { NAD = 1 ; }";
    std::string frames = "frames { }";
    std::string encoding;
    std::string status = "status_management { response_error = Err ; }";
    std::string freeText;

    // The node block alone, ten lines.
    std::string block() const {
        return "node N {\n" + general + "\n" + diagnostic + "\n" + frames + "\n" + encoding + "\n" + status + "\n" +
               freeText + "\n}\n";
    }

    // A file of this one node: the two header lines, then the block.
    std::string str() const { return "node_capability_file ;\nLIN_language_version = \"2.1\" ;\n" + block(); }
};

}  // namespace ncf::testutil
