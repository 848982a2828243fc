#pragma once
// The editor's dialogs that an item opens: the character map.

#include "qzeditactions/charmap.h"
