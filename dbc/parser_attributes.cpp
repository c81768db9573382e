// User-defined attributes: definitions (BA_DEF_, BA_DEF_REL_), their defaults
// (BA_DEF_DEF_, BA_DEF_DEF_REL_) and their values (BA_, BA_REL_). Values and
// defaults stay the text written in the file; nothing is checked against the
// definition.
#include <utility>

#include "dbc/parser.h"

namespace dbc {

namespace {

using Scope = common::TraceScope<DbcParser>;
using DefinitionKind = AttributeDefinition::ObjectType;
using ValueKind = AttributeValue::ObjectType;

}  // namespace

// BA_DEF_ [BU_ | BO_ | SG_ | EV_] [name] [type] ';'
void DbcParser::parseAttributeDefinition(Draft& file) {
    Scope scope(*this, "parseAttributeDefinition");
    advance();
    AttributeDefinition definition;
    switch (current_.type) {
        case TokenType::BU_:
            definition.object_type = DefinitionKind::Node;
            break;
        case TokenType::BO_:
            definition.object_type = DefinitionKind::Message;
            break;
        case TokenType::SG_:
            definition.object_type = DefinitionKind::Signal;
            break;
        case TokenType::EV_:
            definition.object_type = DefinitionKind::EnvVar;
            break;
        default:
            break;
    }
    if (definition.object_type != DefinitionKind::None) advance();
    attributeDefinitionBody(definition, "Expected ';' after BA_DEF_");
    file.attribute_definitions.push_back(std::move(definition));
}

// BA_DEF_REL_ [BU_SG_REL_ | BU_EV_REL_ | BU_BO_REL_] [name] [type] ';'
void DbcParser::parseRelationAttributeDefinition(Draft& file) {
    Scope scope(*this, "parseRelationAttributeDefinition");
    advance();
    AttributeDefinition definition;
    switch (current_.type) {
        case TokenType::BU_SG_REL_:
            definition.object_type = DefinitionKind::NodeSignalRel;
            break;
        case TokenType::BU_EV_REL_:
            definition.object_type = DefinitionKind::NodeEvRel;
            break;
        case TokenType::BU_BO_REL_:
            definition.object_type = DefinitionKind::NodeBoRel;
            break;
        default:
            break;
    }
    if (definition.object_type != DefinitionKind::None) advance();
    attributeDefinitionBody(definition, "Expected ';' after BA_DEF_REL_");
    file.attribute_definitions.push_back(std::move(definition));
}

// [name] [type] ';' of both definition statements.
void DbcParser::attributeDefinitionBody(AttributeDefinition& definition, std::string_view missingSemicolon) {
    optionalString(definition.name);
    attributeValueType(definition);
    expect(TokenType::Semicolon, missingSemicolon);
}

// (INT | HEX | FLOAT) [min [max]] | STRING | ENUM [string] {',' [string]}
// A misspelt type word is an identifier: the type stays empty and the ';'
// check fails on that word.
void DbcParser::attributeValueType(AttributeDefinition& definition) {
    switch (current_.type) {
        case TokenType::INT:
        case TokenType::HEX:
        case TokenType::FLOAT:
            definition.value_type = keep(current_.text);
            advance();
            if (optionalNumber(definition.min)) optionalNumber(definition.max);
            break;
        case TokenType::STRING:
            advance();
            definition.value_type = "STRING";
            break;
        case TokenType::ENUM:
            advance();
            definition.value_type = "ENUM";
            do {
                if (at(TokenType::StringLiteral)) {
                    names_.push_back(keep(current_.text));
                    advance();
                }
            } while (optionalToken(TokenType::Comma));
            definition.enum_values = exact(names_);
            break;
        default:
            break;
    }
}

// (BA_DEF_DEF_ | BA_DEF_DEF_REL_) [name] [value] ';'
// Sets the default of the first definition of that name read so far, of
// either kind; a default for an unknown attribute is dropped silently.
void DbcParser::parseAttributeDefault(Draft& file) {
    Scope scope(*this, "parseAttributeDefault");
    advance();
    std::string_view name;
    std::string_view value;
    optionalString(name);
    optionalValueText(value);
    expect(TokenType::Semicolon, "Expected ';' after attribute default");
    for (AttributeDefinition& definition : file.attribute_definitions) {
        if (definition.name == name) {
            definition.default_value = value;
            break;
        }
    }
}

// BA_ [name] [BU_ [node] | BO_ [id] | SG_ [id] [signal] | EV_ [name]] [value] ';'
// A signal's name goes to second_object_name; object_name stays empty.
void DbcParser::parseAttributeValue(Draft& file) {
    Scope scope(*this, "parseAttributeValue");
    advance();
    AttributeValue value;
    optionalString(value.name);
    switch (current_.type) {
        case TokenType::BU_:
            advance();
            value.object_type = ValueKind::Node;
            optionalIdentifier(value.object_name);
            break;
        case TokenType::BO_:
            advance();
            value.object_type = ValueKind::Message;
            optionalUInt32(value.message_id);
            break;
        case TokenType::SG_:
            advance();
            value.object_type = ValueKind::Signal;
            optionalUInt32(value.message_id);
            optionalIdentifier(value.second_object_name);
            break;
        case TokenType::EV_:
            advance();
            value.object_type = ValueKind::EnvVar;
            optionalIdentifier(value.object_name);
            break;
        default:
            break;
    }
    optionalValueText(value.value);
    expect(TokenType::Semicolon, "Expected ';' after BA_");
    file.attribute_values.push_back(std::move(value));
}

// BA_REL_ [name] [relation] [value] ';' with the relation
//   BU_SG_REL_ [node] [SG_ [id] [signal]] | BU_EV_REL_ [node] [EV_ [variable]] | BU_BO_REL_ [node] [BO_] [id]
void DbcParser::parseRelationAttributeValue(Draft& file) {
    Scope scope(*this, "parseRelationAttributeValue");
    advance();
    AttributeValue value;
    optionalString(value.name);
    switch (current_.type) {
        case TokenType::BU_SG_REL_:
            advance();
            value.object_type = ValueKind::NodeSignalRel;
            optionalIdentifier(value.object_name);
            if (optionalToken(TokenType::SG_)) {
                optionalUInt32(value.message_id);
                optionalIdentifier(value.second_object_name);
            }
            break;
        case TokenType::BU_EV_REL_:
            advance();
            value.object_type = ValueKind::NodeEvRel;
            optionalIdentifier(value.object_name);
            if (optionalToken(TokenType::EV_)) optionalIdentifier(value.second_object_name);
            break;
        case TokenType::BU_BO_REL_:
            advance();
            value.object_type = ValueKind::NodeBoRel;
            optionalIdentifier(value.object_name);
            // Files written by common tools leave out the BO_ before the
            // message id; without it the id would be taken as the value.
            optionalToken(TokenType::BO_);
            optionalUInt32(value.message_id);
            break;
        default:
            break;
    }
    optionalValueText(value.value);
    expect(TokenType::Semicolon, "Expected ';' after BA_REL_");
    file.attribute_values.push_back(std::move(value));
}

}  // namespace dbc
