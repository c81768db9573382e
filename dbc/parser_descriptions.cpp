// Text attached to values and objects: VAL_TABLE_, VAL_ and CM_.
#include <string>
#include <utility>

#include "dbc/parser.h"

namespace dbc {

namespace {

using Scope = common::TraceScope<DbcParser>;

}  // namespace

// {number [string]}: a value without its text gets an empty description.
void DbcParser::valueDescriptions(common::List<ValueDescription>& out) {
    while (atNumber()) {
        ValueDescription description;
        description.value = toDouble();
        advance();
        optionalString(description.description);
        descriptions_.push_back(std::move(description));
    }
    out = exact(descriptions_);
}

// VAL_TABLE_ [name] {number [string]} ';'
void DbcParser::parseValueTable(Draft& file) {
    Scope scope(*this, "parseValueTable");
    advance();
    ValueTable table;
    optionalIdentifier(table.name);
    valueDescriptions(table.descriptions);
    expect(TokenType::Semicolon, "Expected ';' after VAL_TABLE_");
    file.value_tables.push_back(std::move(table));
}

// VAL_ [message_id [signal_name] | name] {number [string]} ';'
// The table of a signal is named "<message id> <signal>", that of an
// environment variable by the variable. An identifier without a signal name
// after it is lost.
void DbcParser::parseObjectValueTable(Draft& file) {
    Scope scope(*this, "parseObjectValueTable");
    advance();
    ValueTable table;
    std::uint32_t messageId = 0;
    if (optionalUInt32(messageId)) {
        if (at(TokenType::Identifier)) {
            std::string name = std::to_string(messageId);
            name += ' ';
            name += current_.text;
            table.name = arena_.copy(name);
            advance();
        }
    } else {
        optionalIdentifier(table.name);
    }
    valueDescriptions(table.descriptions);
    expect(TokenType::Semicolon, "Expected ';' after VAL_");
    file.value_tables.push_back(std::move(table));
}

// CM_ [BU_ [node] | BO_ [id] | SG_ [id] [signal] | EV_ [name]] [string] ';'
void DbcParser::parseComment(Draft& file) {
    Scope scope(*this, "parseComment");
    advance();
    Comment comment;
    switch (current_.type) {
        case TokenType::BU_:
            advance();
            comment.type = Comment::Type::Node;
            optionalIdentifier(comment.name);
            break;
        case TokenType::BO_:
            advance();
            comment.type = Comment::Type::Message;
            optionalUInt32(comment.id);
            break;
        case TokenType::SG_:
            advance();
            comment.type = Comment::Type::Signal;
            optionalUInt32(comment.id);
            optionalIdentifier(comment.name);
            break;
        case TokenType::EV_:
            advance();
            comment.type = Comment::Type::EnvVar;
            optionalIdentifier(comment.name);
            break;
        default:
            break;
    }
    optionalString(comment.comment);
    expect(TokenType::Semicolon, "Expected ';' after comment");
    file.comments.push_back(std::move(comment));
}

}  // namespace dbc
