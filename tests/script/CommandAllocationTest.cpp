// Handlers may call commands every frame: a command call without arguments must not
// reach the heap. Counts every operator new on this thread while a budget of no limit
// is in force (the player's own operator new counts them).

#include "ScriptFixture.h"

#include <cstdint>

#include "platform/AllocationBudget.h"

namespace {

TEST_F(ScriptTest, CommandCallsWithoutArgumentsDoNotAllocate)
{
    // Run once first, so Lua's own tables and stack have grown already.
    RunLuaString("function repeated() for i = 1, 100 do getTime() end end repeated()");
    lua_getglobal(L, "repeated");
    int status = 0;
    int64_t allocations = 0;
    {
        TAllocationBudget counting(SIZE_MAX / 4);
        status = lua_pcall(L, 0, 0, 0);
        allocations = counting.GetAllocationCount();
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(allocations, 0);
}

} // namespace
