#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

// Times are written in the zone the tests choose, one with summer time, so
// that a change to or from it falls between the listings' entries.
int main(int argc, char* argv[]) {
    setenv("TZ", "Europe/Lisbon", 1);
    tzset();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
