#pragma once
// A bound on what one thread allocates while a library works on untrusted input (the
// model importer reading a file whose counts it believes). While a budget is in force
// on a thread, operator new there throws std::bad_alloc once the bytes allocated since
// it began, less those freed, would pass it; the library unwinds and reports a failure.
// Other threads and code outside the budget's scope allocate as always. The player's
// programs get every form of operator new and delete from here: a program must not
// replace them again (count allocations with a budget instead).

#include <cstddef>
#include <cstdint>

class TAllocationBudget {
public:
    // In force on the calling thread until destroyed; budgets nest.
    explicit TAllocationBudget(size_t bytes);
    ~TAllocationBudget();
    TAllocationBudget(const TAllocationBudget&) = delete;
    TAllocationBudget& operator=(const TAllocationBudget&) = delete;

    // An allocation was refused.
    bool WasExceeded() const { return m_Exceeded; }
    // The most bytes held at once under the budget.
    int64_t GetPeak() const { return m_Peak; }
    // How many allocations it granted.
    int64_t GetAllocationCount() const { return m_Allocations; }
    size_t GetLimit() const { return m_Limit; }

    // The budget of the calling thread, null when none is in force (operator new).
    static TAllocationBudget* Current();
    // False, marking the budget exceeded, when `bytes` more would pass it.
    bool Take(size_t bytes);
    // Counts bytes already handed out (the allocator's rounding), without a check.
    void Charge(size_t bytes);
    void Give(size_t bytes);

private:
    size_t m_Limit;
    int64_t m_Held = 0;
    int64_t m_Peak = 0;
    int64_t m_Allocations = 0;
    bool m_Exceeded = false;
    TAllocationBudget* m_Outer;
};
