/*
 * Adds up the number after each matching prefix, so "VmRSS:  1234 kB" adds 1234: stol skips the
 * blanks and stops at the unit.
 */
#include "bench/support/ProcFields.h"

#include <fstream>

namespace ampora::bench {

long procFieldsSum(const std::string& path, std::initializer_list<std::string_view> fields)
{
    std::ifstream file(path);
    long total = 0;
    for (std::string line; std::getline(file, line);) {
        for (auto field : fields) {
            if (line.starts_with(field))
                total += std::stol(line.substr(field.size()));
        }
    }
    return total;
}

}
