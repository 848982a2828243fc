#pragma once
// The report engine: the report document, the XML adapter, data packets
// and the unit's registrations.

#include "qzreports/chart.h"
#include "qzreports/charttransformer.h"
#include "qzreports/charttypes.h"
#include "qzreports/datapacket.h"
#include "qzreports/reportdocument.h"
#include "qzreports/reportsunit.h"
#include "qzreports/xmladapter.h"
