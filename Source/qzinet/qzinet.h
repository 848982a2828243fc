#pragma once
// The HTTP(S) client.

#include "qzinet/inetclient.h"
