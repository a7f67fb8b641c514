// The standard streams at the start and end of a program: no file the program
// opens takes the place of a closed one, and output lost on the way out is
// reported rather than ending with status 0.
#pragma once

// Opens /dev/null on any of the descriptors 0, 1 and 2 that is closed, so that
// no file the program opens can take the place of a standard stream.
void reopen_closed_standard_streams();

// Flushes and closes standard output; when anything written to it was lost:
// "Kan de uitvoer niet schrijven: %s".
void finish_standard_output();
