// Whether this process's system holds it to an address-space limit
// (RLIMIT_AS). qemu-user takes the limit and ignores it, so the tests that
// need an allocation to fail under one skip there, saying why.
#pragma once

// Asked once, of a child that sets a limit of 256 MB and allocates 1 GB.
bool address_limit_enforced();

// The reason such a test gives when it skips.
inline const char* const address_limit_ignored =
    "this system ignores RLIMIT_AS (as qemu-user does): no allocation fails under it";
