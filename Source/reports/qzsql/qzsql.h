#pragma once
// The data adapter unit: the adapter base over datasets with its load
// thread, the database adapter, the folder adapter, the registry of adapter
// classes and the query-parameter scanner.

#include "qzsql/sqladapter.h"
