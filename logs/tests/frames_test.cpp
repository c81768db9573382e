/*
 * Checks only that a newly made FrameBatch holds no rows.
 */
#include <gtest/gtest.h>

#include "logs/frames.h"

namespace logs {
namespace {

TEST(FrameBatch, Placeholder) { EXPECT_EQ(FrameBatch().size(), 0u); }

}  // namespace
}  // namespace logs
