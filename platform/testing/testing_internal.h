// Private to the test hooks: how the files of platform/testing start the
// observers they register with the platform.
#pragma once

// Registers the observer of diagnostic lines (testing_knobs.cpp); the lines
// heard are forgotten at each reset.
void testing_watch_diagnostics();
