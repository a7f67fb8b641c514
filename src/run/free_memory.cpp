/*
 * Prefers the kernel's own estimate, which also counts cache it can reclaim, to a plain count of
 * free pages; either route ends in bytes.
 */
#include "run/free_memory.h"

#include <unistd.h>
#if defined(__APPLE__)
#include <sys/sysctl.h>
#endif

#include <cstdio>

unsigned long free_memory_bytes() {
    unsigned long kilobytes = 0;
    bool found = false;
    if (std::FILE* meminfo = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        while (!found && std::fgets(line, sizeof line, meminfo) != nullptr) {
            // Only a line with this label and a number converts one field; other lines leave
            // kilobytes untouched.
            found = std::sscanf(line, "MemAvailable: %lu kB", &kilobytes) == 1;
        }
        std::fclose(meminfo);
    }
    if (found) return kilobytes * 1024;
    const long page_size = sysconf(_SC_PAGESIZE);
#if defined(_SC_AVPHYS_PAGES)
    const long pages = sysconf(_SC_AVPHYS_PAGES);
#elif defined(__APPLE__)
    // macOS has neither /proc nor the free pages in sysconf.
    unsigned int free_pages = 0;
    std::size_t size = sizeof free_pages;
    const long pages = sysctlbyname("vm.page_free_count", &free_pages, &size, nullptr, 0) == 0
                           ? static_cast<long>(free_pages)
                           : 0;
#else
    const long pages = 0;
#endif
    // sysconf reports failure as -1, which the cast would turn into a huge count, so both factors
    // must be positive first.
    return pages > 0 && page_size > 0 ? static_cast<unsigned long>(pages) * page_size : 0;
}
