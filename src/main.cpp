// symprop: trains a three-layer network by backpropagation on symbolic
// patterns and learns a representation vector for every symbol on the way.
#include "run/run_sequence.h"

int main(int argc, char** argv) {
    return run_program(argc, argv);
}
