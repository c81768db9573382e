// libFuzzer target: any bytes as NCF text. Construction, two parses and the
// diagnostics must neither crash, hang, leak nor touch memory out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "ncf/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string content(reinterpret_cast<const char*>(data), size);
    // With empty content a named file would be read; without a name the text is empty.
    ncf::NcfParser parser(content.empty() ? "" : "fuzz.ncf", content);
    ncf::NcfFile first = parser.parse();
    ncf::NcfFile second = parser.parse();
    std::size_t seen = first.nodes.size() + second.nodes.size() + parser.get_diagnostics().size();
    for (const auto& node : first.nodes) seen += node.frames.size() + node.encodings.size();
    return seen == static_cast<std::size_t>(-1);
}
