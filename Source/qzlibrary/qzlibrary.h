#pragma once
// The whole library at once: one start-up call for a program that renders
// pages, so that none of the units a page needs is left unstarted.

#include "qzlibrary/librarystartup.h"
