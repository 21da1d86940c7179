#pragma once

// A benchmark main that, after the usual console output, prints each measured benchmark against
// its baseline from the same run: "BM_X/100 vs BM_Baseline/100: 1.84x (1234 ns vs 671 ns)". A
// benchmark with repetitions is compared by their median.

#include <string>
#include <vector>

namespace ampora::bench {

// A benchmark and its baseline (names without arguments): runs with the same argument suffix are
// compared by their time, or by the named counter of both when one is given.
struct Comparison {
    std::string measured;
    std::string baseline;
    std::string counter = {};
};

int runComparingWithBaselines(int argc, char** argv, const std::vector<Comparison>& comparisons);

}
