// libFuzzer target: any bytes as DBC text. Construction, two parses and the
// diagnostics must neither crash, hang, leak nor touch memory out of bounds.
#include <cstddef>
#include <cstdint>
#include <string>

#include "dbc/parser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string content(reinterpret_cast<const char*>(data), size);
    // With empty content a named file would be read; without a name the text is empty.
    dbc::DbcParser parser(content.empty() ? "" : "fuzz.dbc", content);
    dbc::DbcFile first = parser.parse();
    dbc::DbcFile second = parser.parse();
    std::size_t seen = first.messages.size() + second.messages.size() + parser.get_diagnostics().size();
    for (const auto& message : first.messages) seen += message.signals.size();
    return seen == static_cast<std::size_t>(-1);
}
