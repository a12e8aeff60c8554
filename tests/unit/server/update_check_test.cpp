/*
 * Runs UpdateCheckResult over a table of reply bodies, with the second argument fixed at 33, and
 * compares each returned number.
 */
#include <gtest/gtest.h>

#include "server/update_check.h"

TEST(UpdateCheck, AnswerTable)
{
    struct Case { const char* body; int expected; };
    const Case cases[] = {
        {"30-33", 0}, {"30-34", 1}, {"34-35", 550}, {"34", 0}, {"a-b", 0},
        {"1-2-40", 0}, {"33-33", 0}, {"", 0}, {"-40", 1}, {"40-", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(UpdateCheckResult(c.body, 33), c.expected) << c.body;
}
