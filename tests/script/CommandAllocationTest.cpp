// Handlers may call commands every frame: a command call without arguments must not
// reach the heap. Counts operator new on this thread while counting is switched on.
// Replacing operator new holds for the whole program, so this test is a program of its
// own, and every form is replaced (the standard library takes the nothrow one, e.g. for
// std::stable_sort's buffer): each allocation then meets the release of its own kind.

#include "ScriptFixture.h"

#include <cstdlib>
#include <new>

namespace {

thread_local bool t_Counting = false;
thread_local int t_Allocations = 0;

void* CountedAllocation(std::size_t size, std::size_t alignment = 0) noexcept
{
    if (t_Counting)
        ++t_Allocations;
    if (size == 0)
        size = 1;
    if (alignment <= alignof(std::max_align_t))
        return std::malloc(size);
    // aligned_alloc takes only whole multiples of the alignment.
    return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
}

void* CountedOrThrow(std::size_t size, std::size_t alignment = 0)
{
    if (void* memory = CountedAllocation(size, alignment))
        return memory;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) { return CountedOrThrow(size); }
void* operator new[](std::size_t size) { return CountedOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocation(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return CountedAllocation(size); }
void* operator new(std::size_t size, std::align_val_t alignment) { return CountedOrThrow(size, std::size_t(alignment)); }
void* operator new[](std::size_t size, std::align_val_t alignment)
{
    return CountedOrThrow(size, std::size_t(alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return CountedAllocation(size, std::size_t(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return CountedAllocation(size, std::size_t(alignment));
}
void operator delete(void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { std::free(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { std::free(memory); }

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
