// The session capture of the serial port: when started, every byte that
// passes on the port in both directions, and the port's opens, closes and
// line errors, go to a file in the capture format (capture_format.h), one
// flushed line a record, with the milliseconds since the capture began.
//
// The serial port calls the Capture... functions; they do nothing while no
// capture runs, so the port pays one test of a flag for each.
#pragma once

#include <cstddef>
#include <string>

// Starts capturing to `path` (created or emptied). On failure prints one
// line on standard error ("tellurix: cannot capture to PATH: reason") and
// returns false; nothing is captured then. A FIFO that nothing reads is
// such a failure ("nothing reads from that pipe"), at once. A capture already running ends
// first. From then on the process ignores SIGPIPE, so a capture into a pipe
// whose reader has gone ends with that one line instead of the program.
bool CaptureStart(const std::string& path);
// Ends the capture and closes its file; nothing when none runs.
void CaptureStop();
bool CaptureRunning();

// What the port reports. A write error on the file ends the capture with
// one line on standard error; the program carries on.
void CaptureReceived(const void* bytes, std::size_t n);   // read from the device
void CaptureSent(const void* bytes, std::size_t n);       // written by the program
void CaptureOpened(const std::string& device);
void CaptureClosed();
void CaptureError(int errorWord);
