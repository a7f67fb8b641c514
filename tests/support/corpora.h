// Pattern texts that tests of whole runs share.
#pragma once

#include <string>

// Forty sentences that a run with -q 0 goes on learning until its -m.
std::string long_corpus();
