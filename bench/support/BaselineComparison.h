#pragma once

// A benchmark main that, after the usual console output, prints each measured benchmark against
// its baseline from the same run: "BM_X/100 vs BM_Baseline/100: 1.84x (1234 ns vs 671 ns)". A
// benchmark with repetitions is compared by their median.

#include <string>
#include <utility>
#include <vector>

namespace ampora::bench {

// Pairs of benchmark names (without arguments): {measured, baseline}. Runs with the same
// argument suffix are compared.
int runComparingWithBaselines(int argc, char** argv, const std::vector<std::pair<std::string, std::string>>& pairs);

}
