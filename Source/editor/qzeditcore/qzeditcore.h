#pragma once
// The editor's core services that need neither the editor control nor a
// window: the process-wide service slots, the editor schema and the HTML
// fragment analyzer.

#include "qzeditcore/editorschema.h"
#include "qzeditcore/editservices.h"
#include "qzeditcore/htmlanalyzer.h"
