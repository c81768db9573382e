#include "dbc/records.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dbc/tests/dump.h"

namespace dbc {
namespace {

TEST(DbcRecords, Defaults) {
    EXPECT_EQ(test::describe(Signal{}), "SG_  : 0|0@0+ (1,0) [0|0] \"\" ");
    EXPECT_EQ(test::describe(Message{}), "BO_ 0 : 0 ");
    EXPECT_EQ(test::describe(Comment{}), "CM_ Generic 0 \"\" \"\"");
    EXPECT_EQ(test::describe(AttributeDefinition{}), "BA_DEF_ None \"\"  0 0 {} default \"\"");
    EXPECT_EQ(test::describe(AttributeValue{}), "BA_ None \"\" \"\" 0 \"\" = \"\"");
    EXPECT_EQ(test::describe(EnvironmentVariable{}), "EV_ : 0 [0|0] \"\" 0 0 ");
    EXPECT_EQ(test::describe(SignalGroup{}), "SIG_GROUP_ 0  0 : ");
    EXPECT_EQ(test::describe(DbcFile{}), "");
    EXPECT_EQ(static_cast<int>(AttributeDefinition{}.object_type), 7);
    EXPECT_EQ(static_cast<int>(AttributeValue{}.object_type), 7);
    EXPECT_EQ(static_cast<int>(Comment::Type::EnvVar), 3);
}

// The records view the text and the arena that the result owns: they stay
// valid after the parser and the caller's copy of the text are gone, and a
// second parse() makes a result of its own.
TEST(DbcRecords, ResultsOwnWhatTheyViewAndOutliveTheParser) {
    DbcFile first;
    DbcFile second;
    std::string before;
    {
        std::string text =
            "BU_: A\nBO_ 4294967295 M: 8 A\n SG_ S m 5 : 0|8@1+ (1,0) [0|1] \"\" B\nVAL_ 7 S 1 \"on\";\n";
        auto parser = std::make_unique<DbcParser>("name.dbc", text);
        text.assign(text.size(), '#');
        first = parser->parse();
        before = test::describe(first);
        second = parser->parse();
    }
    EXPECT_EQ(test::describe(first), before);
    EXPECT_EQ(first.filename, "name.dbc");
    EXPECT_EQ(first.messages[0].id, 4294967295u);
    EXPECT_EQ(first.messages[0].signals[0].multiplexer_indicator, "m5");
    EXPECT_EQ(first.messages[0].signals[0].receivers, (std::vector<std::string>{"B"}));
    EXPECT_EQ(first.value_tables[0].name, "7 S");
    EXPECT_TRUE(second.messages.empty());
    EXPECT_EQ(second.filename, "name.dbc");
    const DbcFile moved = std::move(first);
    EXPECT_EQ(test::describe(moved), before);
}

}  // namespace
}  // namespace dbc
