// Panel lamps. Placeholder until the panel can show them: a lamp element is
// accepted and changes nothing yet.
#include "windraw/lamps.h"

int set_lamp(std::int16_t /*lamp*/, std::int16_t /*state*/) { return 0; }
