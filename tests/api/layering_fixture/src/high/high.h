// Fixture: a high folder that uses the low one.
#pragma once

#include "low/low.h"
