// How much memory the system still has available, for the run summary.
#pragma once

// Bytes available for new allocations: MemAvailable from /proc/meminfo (Linux),
// or the free physical pages where that cannot be read (sysconf, or on macOS
// sysctl); 0 where neither says.
unsigned long free_memory_bytes();
