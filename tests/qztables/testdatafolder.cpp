// The test data folder that docs.h declares, defined as for the htmldraw
// tests (one object per program depends on where the checkout is).
#include "../htmldraw/testdatafolder.cpp"
