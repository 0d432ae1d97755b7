#include <gtest/gtest.h>

#include "support/harness.h"

using vl::test::Harness;

TEST(Runtime, EveryScreenIsRegisteredOnceAndNoneIsOpenAtStart) {
    Harness h;
    EXPECT_EQ(h.desk.screens().size(), 12u);
    EXPECT_TRUE(h.openNames().empty());
}
