#pragma once

#include <string>

namespace ampora {

// A level as the menu bar and the percentage transformer show it: the number, then a percent sign
// ("87%", "0%", "100%"). Any thread.
std::string levelPercentageText(unsigned level);

}
