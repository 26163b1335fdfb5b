// The link-status strip: one line below the main window's client area,
// outside it, that shows the serial link as the operator needs to see it:
//
//   COM2 → /dev/ttyUSB0   connected   38400 8N1 XON/XOFF   last error: ...
//
// the port and the device it maps to, the state (connected; device gone,
// waiting for it or gone for good; not connected, with the reason), the
// line settings,
// the last line error with its time, and a warning when another program
// shares the device. A line too long for the window ends in "…" and its
// tooltip holds it whole. It is a service of the platform, not of the system:
// the program's own main file turns it on; the system's windows, messages
// and geometry never see it.
#pragma once

// Puts the strip under the next top-level window created (the program's
// main window). That window's frame is made taller by the strip's height,
// so its client area keeps exactly the size it would have without the
// strip; the strip sends no message to any window procedure, and clicks on
// it go nowhere. Call before the main window is created.
void ShowLinkStatusStrip();
