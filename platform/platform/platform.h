#pragma once
// Umbrella header of our stand-ins for the platform's run-time library.

#include "platform/charset.h"
#include "platform/codepage.h"
#include "platform/cpu.h"
#include "platform/datetime.h"
#include "platform/enumset.h"
#include "platform/exceptions.h"
#include "platform/format.h"
#include "platform/geometry.h"
#include "platform/lists.h"
#include "platform/numfmt.h"
#include "platform/object.h"
#include "platform/streams.h"
#include "platform/syscolors.h"
#include "platform/typeinfo.h"
#include "platform/ustring.h"
