// The serial port.
//
// "COMn" (n = 1..99, "COM" in any case) is looked up in section [ports] of
// WIN.INI in the Windows directory (COM2=/dev/ttyUSB0, an absolute path);
// a port with no line there maps to /dev/ttyS<n-1>. A port number never
// becomes a path any other way; any other name fails with IE_BADID. A line
// may also name a serial port across the network, "tcp:HOST:PORT" (raw
// TCP) or "rfc2217:HOST:PORT" (Telnet with the COM-PORT-OPTION); such a
// port behaves as a local one (comm_net.h), and an open that finds no
// server within 3 s fails with IE_HARDWARE. A network port whose server
// goes is a vanished device that calls its server again instead of
// watching a path (comm_reconnect.cpp), with a wait that grows between
// tries, never holding the program.
//
// A port is a termios device opened non-blocking, exclusively (TIOCEXCL,
// and an flock that other programs honouring it see), in raw mode from the
// moment it opens. Received data waits in the device's own queue (the
// kernel's, which sends XOFF to the host when it fills); data to send goes
// through our transmit queue of kCommTxQueueBytes, drained into the device
// whenever it takes more, inside Qt's event loop.
//
// Notifications: while a window is set with EnableCommNotification, data
// waiting in the receive queue posts ONE WM_COMMNOTIFY (wParam = id, low
// word of lParam exactly CN_RECEIVE; in event mode, receive threshold -1
// with EV_RXCHAR enabled, CN_EVENT). No further one is posted until the
// program reads (ReadComm); after a read that leaves data waiting, the next
// is posted when the event loop next runs, so a block left unread is never
// stranded. While one is outstanding the descriptor is not watched, so
// unread data cannot spin the event loop.
//
// A device that vanishes (a USB adapter pulled, the other end of a
// pseudo-terminal closed: hang-up, EIO, end of file) is reported once for
// each loss: the error word gets kCommErrorVanished, one WM_COMMNOTIFY with
// exactly CN_RECEIVE is posted (unless one is outstanding already), and the
// dead descriptor is closed at once (a hung-up descriptor stays readable for
// ever, and a USB serial driver gives a re-plugged adapter its old number
// only once the old descriptor is closed). The port stays open toward the
// program, with the same id, and waits for its device: the same path is
// watched (inotify on its folder, and a check every kCommReattachPollMs,
// so the wait costs no processor time), and when it opens again the port
// takes it as an open does (exclusive, raw, flushed), applies the settings
// last given to SetCommState, raises DTR if the program had raised it, and
// watches the descriptor again, so waiting data posts WM_COMMNOTIFY as
// usual. While the device is gone, reads give 0, writes are dropped quietly
// (WriteComm gives 0; nothing is sent later), SetCommState keeps the block
// for the device's return, escape functions do nothing and give 0, and
// closing works as usual and ends the watching. A port that cannot be opened
// in the first place fails at once: only an open port waits.
//
// Two devices are never taken for the one that went: a pseudo-terminal
// named by its own node (/dev/pts/N; its number goes to the next terminal
// anyone opens, so such a port does not wait at all and stays gone until
// it is closed), and a device that another program has open when it
// appears (the port takes it once that program lets go; a diagnostic line
// says who holds it).
#pragma once

#include <cstddef>

#include "platform/types.h"

// The error word of a device that vanished: "<CE-1024>" in the received stream.
inline constexpr UINT kCommErrorVanished = CE_IOE;
// Bytes our transmit queue holds; a write that does not fit is cut short.
inline constexpr std::size_t kCommTxQueueBytes = 4096;
// Ports open at once; ids are 0..kCommMaxOpen-1.
inline constexpr int kCommMaxOpen = 8;
// Highest port number a name may carry (COM1..COM99).
inline constexpr int kCommMaxPortNumber = 99;

// id >= 0, or: IE_BADID (not a name COM1..COM99), IE_OPEN (open already, by
// us or by another program holding the device), IE_HARDWARE (no such
// device, not permitted, not a serial device, or a [ports] line that is not
// an absolute path), IE_MEMORY (kCommMaxOpen ports open already). The
// queue sizes are taken as given by the system (4096 each) and not used.
int OpenComm(const char* name, UINT inQueue, UINT outQueue);
// Closes the port; what the host has not yet taken is discarded, so a host
// that holds us with XOFF cannot hold up the close. 0, or IE_NOPEN.
int CloseComm(int id);
// The settings last applied (at open: the device's own speed, 8N1, no flow
// control, raw). 0, or IE_NOPEN.
int GetCommState(int id, DCB* dcb);
// Applies the block for real (dcb->Id names the port): BaudRate as a CBR_
// code or a plain rate, ByteSize 5..8, Parity none/odd/even/mark/space,
// StopBits one (1.5 gives two), fOutX -> IXON and fInX -> IXOFF with
// XonChar/XoffChar, fOutxCtsFlow or fRtsflow -> RTS/CTS, raw mode. DTR/DSR
// handshake has no termios equivalent and is not applied. 0 when applied;
// IE_NOPEN, IE_BAUDRATE, IE_BYTESIZE, IE_DEFAULT (other fields, or the
// XON and XOFF characters equal) or IE_HARDWARE (the device refused).
int SetCommState(const DCB* dcb);
// Bytes read; negative when an error word is pending, its magnitude the
// count (so 0 bytes with an error pending gives 0: GetCommError tells).
// 0 for a port that is not open.
int ReadComm(int id, void* buf, int max);
// Bytes accepted into the transmit queue; a write that does not fit is cut
// short (no error word is set for it). 0 for a vanished or closed port.
int WriteComm(int id, const void* buf, int count);
// Pending error word, cleared by the call, as a signed 16-bit value (so a
// word with bit 0x8000 is negative, as it prints on the original system).
// On a real UART the driver's counts of overruns (CE_OVERRUN), receive
// buffer overflows (CE_RXOVER), framing (CE_FRAME) and parity errors
// (CE_RXPARITY) and breaks (CE_BREAK) since the last look add their bits;
// a pseudo-terminal has none of these.
// stat (may be null): cbInQue = bytes waiting to be read, cbOutQue = bytes
// not yet sent (our queue and the device's). 0 for a port that is not open.
int GetCommError(int id, COMSTAT* stat);
// Returns the port's event word (bits of enabled events that occurred), or
// null for a port that is not open.
UINT* SetCommEventMask(int id, UINT mask);
// The event word, then its bits in `clear` are cleared. 0 when not open.
UINT GetCommEventMask(int id, int clear);
// The window gets WM_COMMNOTIFY as described above; inThreshold -1 turns
// receive notifications off (then EV_RXCHAR events give CN_EVENT); any
// other value turns them on for any amount of waiting data, so a short
// last line is never left unannounced. outThreshold is not used (transmit
// notifications are never sent). A null window ends notification.
// FALSE for a port that is not open.
BOOL EnableCommNotification(int id, HWND hWnd, int inThreshold, int outThreshold);
// SETDTR/CLRDTR and SETRTS/CLRRTS (modem lines; on a device without them,
// such as a pseudo-terminal, nothing happens and 0 is returned), SETXOFF/
// SETXON (suspend and resume our output), RESETDEV (nothing): 0, or -1.
// GETMAXCOM (any id): the highest port number that is mapped in [ports]
// or whose default device node exists, minus one; 0 when there is none, so
// COM1 is always offered. Anything else: -1.
LONG EscapeCommFunction(int id, int func);
