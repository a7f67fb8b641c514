// libFuzzer target: FUZZ_ENTRY (one of the functions of fuzz_inputs.h and
// analyse_inputs.h) on each input the fuzzer makes.
#include "analyse_inputs.h"
#include "fuzz_inputs.h"
#include "base/report.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        FUZZ_ENTRY(data, size);
    } catch (const FatalReport&) {
        // A fault reported in the input: the expected outcome for most inputs.
    }
    return 0;
}
