#pragma once
// Umbrella header of the foundation utilities: text builders, owning and id
// lists, string, number, checksum, Base64, URL and text-file helpers, date
// and time text, rectangles, colour arithmetic and the blur kernel, zlib
// compression, stack room for deeply nested calls, and the unit's start-up.

#include "qzutils/base64.h"
#include "qzutils/charscan.h"
#include "qzutils/checksum.h"
#include "qzutils/colorutils.h"
#include "qzutils/datetimemask.h"
#include "qzutils/faststring.h"
#include "qzutils/faststringlist.h"
#include "qzutils/gausskernel.h"
#include "qzutils/idlist.h"
#include "qzutils/numutils.h"
#include "qzutils/objectlist.h"
#include "qzutils/rectutils.h"
#include "qzutils/stackroom.h"
#include "qzutils/strutils.h"
#include "qzutils/textfiles.h"
#include "qzutils/unitinit.h"
#include "qzutils/urlutils.h"
#include "qzutils/zip.h"
#include "qzutils/zstream.h"
