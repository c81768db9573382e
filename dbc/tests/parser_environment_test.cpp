// EV_.
#include <gtest/gtest.h>

#include "dbc/tests/dump.h"

namespace dbc {
namespace {

using test::expectCases;

// The dump line reads "EV_ name: type [min|max] unit initial id nodes". One token after the id is
// taken as the access word whatever it is, so in "2.5 A B,,C" the id is 0, A is consumed and the
// nodes are B and C. Empty node entries are dropped, and numbers keep their low 32 bits, so
// 4294967297 shows as 1.
TEST(DbcEnvironment, Variables) {
    expectCases({
        {"EV_ Var1: 0 [0|100] \"km/h\" 20 7 ACCESS_WORD ECU1, ECU2;", "EV_ Var1: 0 [0|100] \"km/h\" 20 7 ECU1,ECU2\n"},
        {"EV_ Var2: 1 [-1.5|1.5] \"\" 0 3 ACCESS_WORD 4 ECU1;", "EV_ Var2: 1 [-1.5|1.5] \"\" 0 3 ECU1\n"},
        // Without an access word the first node is taken for it.
        {"EV_ Var3: 0 [0|1] \"\" 0 1 ECU1;", "EV_ Var3: 0 [0|1] \"\" 0 1 \n"},
        {"EV_ V: 0 [0|1] \"\" 0 1 8000 ECU1;", "EV_ V: 0 [0|1] \"\" 0 1 ECU1\n"},
        {"EV_ V: 0 [0|1] \"\" 2.5 A B,,C;", "EV_ V: 0 [0|1] \"\" 2.5 0 B,C\n"},
        {"EV_ V: 0 [0|1];", "EV_ V: 0 [0|1] \"\" 0 0 \n"},
        {"EV_ Var4 0 [0|1];", "EV_ Var4: 0 [0|1] \"\" 0 0 \nerror 1:10 Expected ':' after EV_ name (got '0')\n"},
        {"EV_ : [|];", "EV_ : 0 [0|0] \"\" 0 0 \n"},
        {"EV_ V: 4294967297 [0|1] \"\" 0 4294967298 A;", "EV_ V: 1 [0|1] \"\" 0 2 \n"},
        {"EV_ V: 0 0|1] \"\" 0 1 A B",
         "EV_ V: 0 [0|1] \"\" 0 1 B\n"
         "error 1:10 Expected '[' (got '0')\n"
         "error 1:25 Expected ';' after EV_ (got '<EOF>')\n"},
        {"EV_ V: 0 [0 1 \"\" 0 1 A B;",
         "EV_ V: 0 [0|1] \"\" 0 1 B\n"
         "error 1:13 Expected '|' (got '1')\n"
         "error 1:15 Expected ']' (got '')\n"},
    });
}

}  // namespace
}  // namespace dbc
