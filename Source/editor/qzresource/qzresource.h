#pragma once
// Captions: the process-wide translation table and the system's captions
// of the standard buttons.

#include "qzresource/translation.h"
