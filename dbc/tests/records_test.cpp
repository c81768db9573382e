#include "dbc/records.h"

#include <gtest/gtest.h>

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

TEST(DbcRecords, CopiesShareNothing) {
    DbcParser parser("", "BU_: A\nBO_ 4294967295 M: 8 A\n SG_ S : 0|8@1+ (1,0) [0|1] \"\" B\n");
    DbcFile source = parser.parse();
    const DbcFile copy = source;
    const std::string before = test::describe(copy);
    EXPECT_EQ(copy.messages.at(0).id, 4294967295u);
    source.messages[0].signals[0].receivers.clear();
    source.messages.clear();
    source.nodes.clear();
    EXPECT_EQ(test::describe(copy), before);
    EXPECT_EQ(copy.messages.at(0).signals.at(0).receivers.at(0), "B");
}

}  // namespace
}  // namespace dbc
