/*
 * Lets a child process try an allocation under an address-space limit and reads the answer from
 * its exit status, 0 when the allocation failed.
 */
#include "support/address_limit.h"

#include <sys/resource.h>

#include <cstddef>
#include <cstdlib>

#include "support/capture.h"

bool address_limit_enforced() {
    static const bool enforced = [] {
        // In a child, since the limit would otherwise bind the test process itself.
        const Outcome outcome = run_captured([] {
            const rlimit limit{256L << 20, 256L << 20};
            setrlimit(RLIMIT_AS, &limit);
            // Through a volatile pointer, so that no compiler drops the call.
            void* (*volatile allocate)(std::size_t) = &std::malloc;
            std::exit(allocate(std::size_t{1} << 30) == nullptr ? 0 : 1);
        });
        return outcome.status == 0;
    }();
    return enforced;
}
