/*
 * Checks the small system services: the time of day, block allocation with its live count and
 * failures on request, and the path of the running program. The time source and the fault settings
 * outlive a call, so the tests put them back.
 */
#include <gtest/gtest.h>

#include "uSystem.h"

using namespace platform;

TEST(System, TimeOfDayIsAFractionOfADayAndItsSourceCanBeReplaced) {
    const double Now = TimeOfDay();
    EXPECT_GE(Now, 0.0);
    EXPECT_LT(Now, 1.0);
    SetTimeOfDaySource([] { return 0.25; });
    EXPECT_EQ(TimeOfDay(), 0.25);
    // An empty function brings the normal source back; otherwise later tests in this process would
    // still see 0.25.
    SetTimeOfDaySource({});
    EXPECT_NE(TimeOfDay(), 0.25);
}

TEST(System, GlobalAllocAndFreeKeepTrackOfLiveBlocks) {
    const std::size_t Before = GlobalBlockCount();
    void* Block = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, 64);
    ASSERT_NE(Block, nullptr);
    // The last of the 64 bytes is read to show that zeroing reaches the end.
    EXPECT_EQ(static_cast<unsigned char*>(Block)[63], 0);
    EXPECT_EQ(GlobalBlockCount(), Before + 1);
    EXPECT_EQ(GlobalFree(Block), nullptr);
    EXPECT_EQ(GlobalBlockCount(), Before);
    // A block freed twice, or never allocated, is refused and left alone.
    EXPECT_EQ(GlobalFree(Block), Block);
    int NotABlock = 0;
    EXPECT_EQ(GlobalFree(&NotABlock), &NotABlock);
    EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(System, GlobalAllocAndFreeFailOnRequest) {
    GlobalAllocFaults().FailOnce(1, 2);
    void* First = GlobalAlloc(GMEM_FIXED, 8);
    EXPECT_NE(First, nullptr);
    EXPECT_EQ(GlobalAlloc(GMEM_FIXED, 8), nullptr);
    void* Third = GlobalAlloc(GMEM_FIXED, 8);
    EXPECT_NE(Third, nullptr);

    GlobalFreeFaults().FailFrom(1);
    EXPECT_EQ(GlobalFree(First), First);
    EXPECT_EQ(GlobalFree(First), First);
    // Refused frees leave First allocated, so it can be released once the faults are cleared.
    GlobalFreeFaults().Clear();
    EXPECT_EQ(GlobalFree(First), nullptr);
    EXPECT_EQ(GlobalFree(Third), nullptr);
}

TEST(System, ExecutablePathNamesThisProgram) {
    const std::string Path = ExecutablePath();
    ASSERT_FALSE(Path.empty());
    EXPECT_EQ(Path.front(), '/');
    // Tied to the name of the test binary.
    EXPECT_NE(Path.find("tests_platform"), std::string::npos);
}
