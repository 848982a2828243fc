/*
 * Hands callers QZ_TEST_DATA as their own std::string, built on each call.
 */
#include "docs.h"
#include "qz_test_data.h"

namespace qz::test {

std::string TestDataFolder()
{
    return QZ_TEST_DATA;
}

} // namespace qz::test
