// The tests' data folder, out of line so that only this object depends on
// where the checkout is; every test program that reads the layout documents
// links this library.
#include <string>

#include "qz_test_data.h"

namespace qz::test {

std::string TestDataFolder()
{
    return QZ_TEST_DATA;
}

} // namespace qz::test
