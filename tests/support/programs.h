// The two built programs as the end-to-end tests start them: symprop and
// symprop-analyse with the given arguments in directory `cwd` (the current
// one when empty), their output and status captured (capture.h).
#pragma once

#include <string>
#include <vector>

#include "support/capture.h"

inline Outcome symprop(const std::vector<std::string>& arguments, const std::string& cwd = "") {
    return run_program_at(SYMPROP_BINARY, arguments, cwd);
}

inline Outcome analyse(const std::vector<std::string>& arguments, const std::string& cwd = "") {
    return run_program_at(SYMPROP_ANALYSE_BINARY, arguments, cwd);
}
