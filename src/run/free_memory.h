// How much memory the system still has available, for the run summary.
#pragma once

// Bytes available for new allocations: MemAvailable from /proc/meminfo, or
// the free physical pages where that cannot be read.
unsigned long free_memory_bytes();
