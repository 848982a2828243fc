// Where the tests' data files are: this program's own definition of the
// function the shared document helpers declare.

#include <string>

#include "qz_test_data.h"

namespace qz::test {

std::string TestDataFolder()
{
    return QZ_TEST_DATA;
}

} // namespace qz::test
