#pragma once
// The XML unit: the XML node (reading, writing, path access, copies), its
// JSON import and object serialiser, XML text escaping, XML names and the
// unit's start-up.

#include "qzxml/xmlescaping.h"
#include "qzxml/xmlnames.h"
#include "qzxml/xmlnode.h"
#include "qzxml/xmlunit.h"
