/*
 * Formats a level as decimal digits and a percent sign, without limiting it to 100.
 */
#include "framework/support/LevelPercentageText.h"

namespace ampora {

std::string levelPercentageText(unsigned level)
{
    return std::to_string(level) + "%";
}

}
