#pragma once

#include "extensions/widget/Displayable.h"

namespace ampora {

// One device of the helper's reply, as the widget shows it. Its fields are set once at creation.
class DisplayableDevice : public Displayable {
public:
    DisplayableDevice(std::string id, std::string name, double batteryFraction, bool isCharging, std::shared_ptr<const platform::Image> image);

    std::string id() const override { return m_id; }
    std::string name() const override { return m_name; }
    double batteryFraction() const override { return m_batteryFraction; }
    std::shared_ptr<const platform::Image> image() const override { return m_image; }
    bool isCharging() const override { return m_isCharging; }
    bool isEmpty() const override { return false; }

private:
    const std::string m_id;
    const std::string m_name;
    const double m_batteryFraction;
    const bool m_isCharging;
    const std::shared_ptr<const platform::Image> m_image;
};

}
