#include "ncf/parser.h"

namespace ncf {

NcfParser::NcfParser(const std::string& filename, common::Text content)
    : ParserFrame(filename, std::move(content)) {}

NcfFile NcfParser::parse() {
    NcfFile file;
    file.filename = arena_.copy(reporter_.filename());
    startReports();
    ncf_file(file);
    finishReports();
    finishRoot(file);
    return file;
}

void NcfParser::reportExpected(std::string_view what) {
    std::string message = "Expected ";
    message += what;
    message += ", found '";
    message += current_.text;
    message += '\'';
    reportError(std::move(message));
}

// A value of the wrong kind is reported and consumed all the same, so that the
// clause goes on after it.
std::string_view NcfParser::expectString() {
    if (!at(TokenType::StringLiteral)) reportError("Expected string literal");
    return takeText();
}

std::int32_t NcfParser::expectInteger() {
    std::int32_t value = 0;
    if (at(TokenType::IntegerLiteral)) value = toInt32(lexer_.number(), current_.text);
    else reportExpected("integer");
    advance();
    return value;
}

double NcfParser::expectNumber() {
    double value = 0.0;
    if (at(TokenType::IntegerLiteral) || at(TokenType::FloatLiteral)) value = toDouble(lexer_.number(), current_.text);
    else reportExpected("number");
    advance();
    return value;
}

std::string_view NcfParser::takeText() {
    const std::string_view text = keep(current_.text);
    advance();
    return text;
}

// The header, then node blocks up to the end of the input. A token that
// cannot start a node ends the parse; the nodes read so far are kept.
void NcfParser::ncf_file(NcfFile& file) {
    TraceScope scope(*this, "ncf_file");
    expect(TokenType::node_capability_file);
    expect(TokenType::Semicolon);
    {
        TraceScope version(*this, "language_version");
        expect(TokenType::LIN_language_version);
        expect(TokenType::Equals);
        file.language_version = expectString();
        expect(TokenType::Semicolon);
    }
    while (at(TokenType::node)) nodes_.push_back(node_definition());
    file.nodes = exact(nodes_);
    if (!at(TokenType::EndOfFile)) {
        std::string message = "Unexpected token at top level: '";
        message += current_.text;
        message += '\'';
        reportError(std::move(message));
    }
}

// The sections stand in a fixed order; general, diagnostic, frames and
// status_management are always read, encoding and free_text only when their
// keyword is there.
NcfNodeDef NcfParser::node_definition() {
    TraceScope scope(*this, "node_definition");
    NcfNodeDef node;
    expect(TokenType::node);
    node.name = takeText();
    expect(TokenType::LeftBrace);
    node.general = general_definition();
    node.diagnostic = diagnostic_definition();
    node.frames = frame_definition();
    if (at(TokenType::encoding)) node.encodings = encoding_definition();
    node.status = status_management();
    if (at(TokenType::free_text)) node.free_text = free_text();
    expect(TokenType::RightBrace);
    return node;
}

std::string_view NcfParser::free_text() {
    TraceScope scope(*this, "free_text");
    expect(TokenType::free_text);
    expect(TokenType::LeftBrace);
    const std::string_view text = expectString();
    expect(TokenType::RightBrace);
    return text;
}

}  // namespace ncf
