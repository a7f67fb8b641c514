// Failure reports, the program name and the memory reserve.
//
// The program name and the reserve block belong to the process rather than to
// one run: a report can be made from any depth, before the run state exists.
#include "base/report.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

std::string the_program_name;
void* reserve_block = nullptr;

void release_reserve_and_report() {
    out_of_memory();
}

}  // namespace

void fatal(const char* format, ...) {
    std::fprintf(stderr, "\nError %s: ", the_program_name.c_str());
    va_list arguments;
    va_start(arguments, format);
    std::vfprintf(stderr, format, arguments);
    va_end(arguments);
    std::fprintf(stderr, "\n\n");
#ifdef SYMPROP_FATAL_THROWS
    throw FatalReport{};
#else
    std::exit(1);
#endif
}

std::string program_name_of(std::string_view path, std::size_t longest) {
    std::string_view name = path;
    const auto separator = name.find_last_of("/\\");
    if (separator != std::string_view::npos) {
        name.remove_prefix(separator + 1);
    } else if (name.size() >= 2 && name[1] == ':') {
        name.remove_prefix(2);
    }
    const auto dot = name.find_last_of('.');
    if (dot != std::string_view::npos) name = name.substr(0, dot);
    return std::string(name.substr(0, longest));
}

void set_program_name(std::string_view invocation_path, std::size_t longest) {
    the_program_name = program_name_of(invocation_path, longest);
}

const std::string& program_name() {
    return the_program_name;
}

void set_aside_reserve() {
    reserve_block = std::malloc(1024);
    std::set_new_handler(release_reserve_and_report);
}

void out_of_memory() {
    std::free(reserve_block);
    reserve_block = nullptr;
    std::set_new_handler(nullptr);
    fatal("Out of memory");
}
