#pragma once

#include <string>

namespace ampora {

// A level as the menu bar shows it: the number, then a percent sign ("87%", "0%", "100%").
std::string levelPercentageText(unsigned level);

}
