#include "ncf/parser.h"

namespace ncf {

NcfParser::NcfParser(const std::string& filename, std::string content)
    : content_(common::loadText(filename, std::move(content))), reporter_(filename) {}

NcfFile NcfParser::parse() {
    NcfFile file;
    file.filename = reporter_.filename();
    reporter_.clear();
    return file;
}

}  // namespace ncf
