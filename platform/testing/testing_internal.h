// Private to the test hooks: how the files of platform/testing start the
// observers they register with the platform.
#pragma once

// Registers the observer of diagnostic lines (testing_knobs.cpp); the lines
// heard are forgotten at each reset.
void testing_watch_diagnostics();
// Registers the observer of message boxes, dialogs, the picture menu and
// the Save dialog (testing_modal.cpp), which answers them through their
// widgets; what it was told to answer is forgotten at each reset.
void testing_watch_modal_moments();
