#include <gtest/gtest.h>

#include "support/harness.h"

using vl::test::Harness;

TEST(Runtime, EveryScreenIsRegisteredOnceAndNoneIsOpenAtStart) {
    Harness h;
    EXPECT_EQ(h.desk.screens().size(), 13u);  // the designs' twelve and the statistics
    EXPECT_TRUE(h.openNames().empty());
}
