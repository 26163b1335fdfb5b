// One port's device for the whole run, chosen on the command line: it
// replaces that port's [ports] line of WIN.INI (and its default device)
// while the program runs, and writes nothing to WIN.INI. Every other port
// keeps its mapping.
#pragma once

#include <string>

// Port `number` (1..kCommMaxPortNumber) opens `device` from now on. A
// relative path is taken from the current directory; a network address
// ("tcp:HOST:PORT", "rfc2217:HOST:PORT") stays as it is. False, with nothing
// changed, for a number out of range or an empty device.
bool SetPortDeviceForRun(int number, const std::string& device);
// The device set for port `number`, or "" when its mapping stands.
std::string PortDeviceForRun(int number);
// Back to the file's mapping for every port (ResetPlatform does it too).
void ClearPortDevicesForRun();
