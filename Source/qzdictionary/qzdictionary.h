#pragma once
// Hash dictionaries keyed by 32-bit ids or by strings held in the stored
// values, and the library's two string hashes.

#include "qzdictionary/hashtable.h"
#include "qzdictionary/iddictionary.h"
#include "qzdictionary/stringdictionary.h"
#include "qzdictionary/stringhash.h"
#include "qzdictionary/stringlist.h"
#include "qzdictionary/typeddictionary.h"
