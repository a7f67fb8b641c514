/*
 * Searches /proc/meminfo for the MemAvailable line and converts its kilobytes to bytes; without
 * that line it multiplies free pages by page size, and it returns 0 when sysconf gives no positive
 * figures.
 */
#include "run/free_memory.h"

#include <unistd.h>

#include <cstdio>

unsigned long free_memory_bytes() {
    unsigned long kilobytes = 0;
    bool found = false;
    if (std::FILE* meminfo = std::fopen("/proc/meminfo", "r")) {
        char line[256];
        while (!found && std::fgets(line, sizeof line, meminfo) != nullptr) {
            found = std::sscanf(line, "MemAvailable: %lu kB", &kilobytes) == 1;
        }
        std::fclose(meminfo);
    }
    if (found) return kilobytes * 1024;
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long page_size = sysconf(_SC_PAGESIZE);
    return pages > 0 && page_size > 0 ? static_cast<unsigned long>(pages) * page_size : 0;
}
