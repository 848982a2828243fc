// The folder of the tests' data files, defined once, out of line, for every
// test program that links the oracle library: only this object depends on
// where the checkout is.
#include <string>

#include "qz_test_data.h"

namespace qz::test {

std::string TestDataFolder()
{
    return QZ_TEST_DATA;
}

} // namespace qz::test
