// The serial port.
//
// "COMn" is looked up in section [ports] of WIN.INI in the Windows
// directory (COM2=/dev/ttyUSB0); a port with no line there maps to
// /dev/ttyS<n-1>. A port number never becomes a path any other way.
// Received data posts one WM_COMMNOTIFY with CN_RECEIVE to the window given
// to EnableCommNotification until the queue has been read empty.
#pragma once

#include "platform/types.h"

int OpenComm(const char* name, UINT inQueue, UINT outQueue);   // id >= 0, or IE_...
int CloseComm(int id);
int GetCommState(int id, DCB* dcb);
int SetCommState(const DCB* dcb);   // >= 0 when applied
// Bytes read; negative when an error is pending, its magnitude the count.
int ReadComm(int id, void* buf, int max);
// Bytes queued; a write that does not fit the transmit queue is cut short.
int WriteComm(int id, const void* buf, int count);
// Pending error word, cleared by the call; stat may be null.
int GetCommError(int id, COMSTAT* stat);
UINT* SetCommEventMask(int id, UINT mask);
UINT GetCommEventMask(int id, int clear);
BOOL EnableCommNotification(int id, HWND hWnd, int inThreshold, int outThreshold);
LONG EscapeCommFunction(int id, int func);
