/*
 * Checks the registered names in both directions, id to name and name to id, and that a
 * registration out of sequence ends the process.
 */
#include <gtest/gtest.h>

#include "data/XmlNames.h"

TEST(XmlNames, RegisteredNamesAreTFollowedByTheId)
{
    RegisterXMLNamesUpTo(kMaxFieldId);
    EXPECT_EQ(GetXMLName(1), "T1");
    EXPECT_EQ(GetXMLName(105), "T105");
    EXPECT_EQ(GetXMLName(741), "T741");
    EXPECT_STREQ(GetXMLNameA(33), "T33");
    EXPECT_EQ(GetXMLName(0), "");
    EXPECT_EQ(GetXMLName(742), "");
    EXPECT_EQ(GetXMLName(-5), "");
    EXPECT_STREQ(GetXMLNameA(742), "");
    EXPECT_EQ(FindXMLName("T262"), 262);
    // The look-up minds upper and lower case, and -1 means that no such name is registered.
    EXPECT_EQ(FindXMLName("t262"), -1);
    EXPECT_EQ(FindXMLName("T742"), -1);
    // Registering again up to a registered id adds nothing.
    RegisterBaseXMLNames();
    EXPECT_EQ(GetXMLNameCount(), kMaxFieldId);
}

TEST(XmlNamesDeathTest, RegisteringOutOfOrderEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            FreeXMLNames();
            AddXMLName("T1", 1);
            AddXMLName("T3", 3);
        },
        ::testing::ExitedWithCode(255), "AddXMLName failed: T3");
    // Here 742 does follow the last registered id, yet it is refused, because it lies above
    // kMaxFieldId.
    EXPECT_EXIT(
        {
            FreeXMLNames();
            RegisterXMLNamesUpTo(kMaxFieldId);
            AddXMLName("T742", 742);
        },
        ::testing::ExitedWithCode(255), "AddXMLName failed: T742");
}
