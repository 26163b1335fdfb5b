// What the program adds around the system (see extras.h). A right click has
// no row in the window procedure, so it reaches default processing, where
// the platform's picture menu hangs; nothing reaches the host and the
// display list does not change.
#include "tty/app/extras.h"

#include "platform/picture.h"
#include "tty/tty.h"
#include "windraw/screen.h"

void SetUpProgramExtras() { SetPictureMenu(gszTTYClass, &lcdBoarderRect); }
