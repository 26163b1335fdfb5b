// The LCD border rectangle, which the renderer owns, for tests that link
// the line collector without the renderer; each test sets it.
#include "windraw/screen.h"

RECT lcdBoarderRect = {0, 0, 0, 0};
