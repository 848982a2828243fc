#pragma once
// Start-up of the report unit, in this order: the report tags
// ("datapacket", "chart", "barcode", "qrcode"), the adapters "xml" and "json", the script function
// runqzreport (unless a script function of that name exists), the script
// class TQzChartTransformer, the script function HSBtoRGBColor, the script
// class TQzReportDocument and the chart types. Failures
// of the script registrations end that block silently. Shutdown empties the
// tag registry, frees the default adapter and empties the chart types.

#include "platform/text/ustring.h"

namespace qz {

void QzReportsStartup();
void QzReportsShutdown();
void QzReportsEnsureStarted();
// How many start-ups are not yet matched by a shutdown.
int QzReportsStartCount();

void ClearReportTags();

// The script function: the rendered HTML of the report template Report,
// its context replaced by the XML element Params when that is not empty.
plat::String RunQzReport(const plat::String& Report, const plat::String& Params);

} // namespace qz
