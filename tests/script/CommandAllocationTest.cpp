// Handlers may call commands every frame: a command call without arguments must not
// reach the heap. Counts operator new on this thread while counting is switched on.

#include "ScriptFixture.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool t_Counting = false;
thread_local int t_Allocations = 0;

void* CountedAllocation(std::size_t size)
{
    if (t_Counting)
        ++t_Allocations;
    if (void* memory = std::malloc(size ? size : 1))
        return memory;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) { return CountedAllocation(size); }
void* operator new[](std::size_t size) { return CountedAllocation(size); }
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

namespace {

TEST_F(ScriptTest, CommandCallsWithoutArgumentsDoNotAllocate)
{
    // Run once first, so Lua's own tables and stack have grown already.
    RunLuaString("function repeated() for i = 1, 100 do getTime() end end repeated()");
    lua_getglobal(L, "repeated");
    t_Allocations = 0;
    t_Counting = true;
    int status = lua_pcall(L, 0, 0, 0);
    t_Counting = false;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(t_Allocations, 0);
}

} // namespace
