// Fixture: a low folder reaching up.
#include "high/high.h"
#include "low/low.h"
