// How many processors the program may run on: the ones its affinity set
// allows (taskset, a container's cpuset), not the ones the machine has. The
// drawing threads are sized by it, so that a program given one core of
// fifteen does not start seven threads that wait for each other on it.
#pragma once

// Processors in the calling thread's affinity set, at least 1. Where the
// system cannot say, the processors the machine has (at least 1).
unsigned platform_allowed_processors();

// Threads the held-back drawing uses beside the caller when `allowed`
// processors may run it and at most `most` threads (the caller counted)
// are worth having: one less than the smaller, so never more threads than
// processors, and none at all on one processor.
unsigned platform_band_helpers(unsigned allowed, unsigned most);
