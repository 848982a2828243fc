#pragma once
// The RTF reader: RTF documents (from word processors, the clipboard,
// e-mail) converted into HTML with inline CSS.

#include "qzrtf/rtfcodepage.h"
#include "qzrtf/rtfparser.h"
#include "qzrtf/rtftokenizer.h"
