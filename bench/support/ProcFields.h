#pragma once

// Figures of a running process read from /proc, for the benchmarks that measure a program.

#include <initializer_list>
#include <string>
#include <string_view>

namespace ampora::bench {

// The sum of the lines of a /proc file that start with one of the fields ("VmRSS:", "Pss_Anon:",
// ...), in the file's unit (kB for the memory figures); 0 when the file cannot be read.
long procFieldsSum(const std::string& path, std::initializer_list<std::string_view> fields);

}
