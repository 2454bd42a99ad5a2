#include "platform/AllocationBudget.h"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace {

// Constant-initialised: safe to read from any allocation, also during start-up and
// thread teardown.
thread_local TAllocationBudget* t_Budget = nullptr;

// Every form of operator new comes here, so that no library's aligned or nothrow form
// escapes the budget (and no sanitizer runtime brings a second definition).
void* Allocate(size_t bytes, size_t alignment, bool nothrow)
{
    if (bytes == 0)
        bytes = 1;
    TAllocationBudget* budget = t_Budget;
    if (budget && !budget->Take(bytes)) {
        if (nothrow)
            return nullptr;
        throw std::bad_alloc();
    }
    void* memory = nullptr;
    if (alignment <= alignof(std::max_align_t)) {
        memory = std::malloc(bytes);
    } else if (posix_memalign(&memory, alignment, bytes) != 0) {
        memory = nullptr;
    }
    if (budget) {
        // The request is replaced by what the allocator really handed out (freeing
        // gives back that much); its rounding may pass the budget by a few bytes.
        budget->Give(bytes);
        if (memory)
            budget->Charge(malloc_usable_size(memory));
    }
    if (!memory && !nothrow)
        throw std::bad_alloc();
    return memory;
}

void Release(void* memory)
{
    if (!memory)
        return;
    if (TAllocationBudget* budget = t_Budget)
        budget->Give(malloc_usable_size(memory));
    std::free(memory);
}

} // namespace

TAllocationBudget::TAllocationBudget(size_t bytes) : m_Limit(bytes), m_Outer(t_Budget) { t_Budget = this; }

TAllocationBudget::~TAllocationBudget() { t_Budget = m_Outer; }

TAllocationBudget* TAllocationBudget::Current() { return t_Budget; }

bool TAllocationBudget::Take(size_t bytes)
{
    const int64_t wanted = int64_t(bytes > size_t(INT64_MAX / 2) ? INT64_MAX / 2 : bytes);
    if (m_Held + wanted > int64_t(m_Limit)) {
        m_Exceeded = true;
        return false;
    }
    m_Held += wanted;
    if (m_Held > m_Peak)
        m_Peak = m_Held;
    ++m_Allocations;
    return true;
}

void TAllocationBudget::Charge(size_t bytes)
{
    m_Held += int64_t(bytes);
    if (m_Held > m_Peak)
        m_Peak = m_Held;
}

// Memory allocated before the budget began and freed under it counts in its favour.
void TAllocationBudget::Give(size_t bytes) { m_Held -= int64_t(bytes > size_t(INT64_MAX / 2) ? 0 : bytes); }

void* operator new(size_t bytes) { return Allocate(bytes, 0, false); }
void* operator new[](size_t bytes) { return Allocate(bytes, 0, false); }
void* operator new(size_t bytes, const std::nothrow_t&) noexcept { return Allocate(bytes, 0, true); }
void* operator new[](size_t bytes, const std::nothrow_t&) noexcept { return Allocate(bytes, 0, true); }
void* operator new(size_t bytes, std::align_val_t alignment) { return Allocate(bytes, size_t(alignment), false); }
void* operator new[](size_t bytes, std::align_val_t alignment) { return Allocate(bytes, size_t(alignment), false); }
void* operator new(size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return Allocate(bytes, size_t(alignment), true);
}
void* operator new[](size_t bytes, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return Allocate(bytes, size_t(alignment), true);
}

void operator delete(void* memory) noexcept { Release(memory); }
void operator delete[](void* memory) noexcept { Release(memory); }
void operator delete(void* memory, size_t) noexcept { Release(memory); }
void operator delete[](void* memory, size_t) noexcept { Release(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { Release(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { Release(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { Release(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { Release(memory); }
void operator delete(void* memory, size_t, std::align_val_t) noexcept { Release(memory); }
void operator delete[](void* memory, size_t, std::align_val_t) noexcept { Release(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { Release(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { Release(memory); }
