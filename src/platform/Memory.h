#pragma once
// Giving free heap memory back to the system.

// Returns the heap's free pages to the system. Called once after a large load, not
// inside it: the load's own allocations find the pages still mapped.
void ReturnFreeMemory();
