// What the program's end asks of the serial ports (the shell's signal
// handling calls it).
#pragma once

// From a signal handler that ends the process at once: drops DTR, puts
// each open device's settings back as they were found and lets go of its
// exclusive use. Async-signal-safe: system calls on the ports' descriptors
// only. A network port's settings live on its server, which the closed
// connection ends; only a device's are put back.
void comm_put_devices_back_from_signal();
// Whether port id (0..kCommMaxOpen-1) is open.
bool comm_is_open(int id);
