// One fuzzer input fed to one reader of symprop. Shared by the libFuzzer
// targets and by the test that replays the kept corpus, so that every finding
// stays a regression case.
#pragma once

#include <cstddef>
#include <cstdint>

// The pattern reader on the input as a pattern file (vector length 1..4 from
// the first byte), followed by the network it sizes.
void fuzz_pattern_reader(const std::uint8_t* data, std::size_t size);

// The weights reader on the input as a weights file for a 2/3/2 network.
void fuzz_weights_reader(const std::uint8_t* data, std::size_t size);

// The vectors reader on the input as a vectors file for a small corpus.
void fuzz_vectors_reader(const std::uint8_t* data, std::size_t size);

// The option parser on the input split at NUL bytes into arguments.
void fuzz_option_parser(const std::uint8_t* data, std::size_t size);
