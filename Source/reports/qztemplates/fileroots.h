#pragma once
// The folders report templates may read ("include") and list (the
// "directory" adapter). There are none until the host names some, so a
// template from elsewhere reads no file of the machine it runs on.

#include <vector>

#include "platform/text/ustring.h"

namespace qz {

void SetReportFileRoots(std::vector<plat::String> Roots);
std::vector<plat::String> ReportFileRoots();

// Path made absolute (a relative one against the first root), with its links
// resolved, when it lies inside one of the roots. EQzTemplate "Path %s is
// outside the report folders" otherwise, also for a path with a ".." step
// and whenever no root is set.
plat::String ConfineReportPath(const plat::String& Path);

} // namespace qz
