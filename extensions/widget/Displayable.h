#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {
class Image;
}

namespace ampora {

// What the widget's views draw of one device or blank slot. The five abstract properties end the
// process with "Fatal error" when a subclass does not override them; `percentageText` is the
// same for every subclass. Immutable once made; any thread.
class Displayable {
public:
    virtual ~Displayable() = default;

    // The identity of a repeated view.
    virtual std::string id() const;
    virtual std::string name() const;
    // 0.0 to 1.0.
    virtual double batteryFraction() const;
    virtual std::shared_ptr<const platform::Image> image() const;
    virtual bool isCharging() const;
    // batteryFraction × 100 rounded to the nearest whole number, a space and "%": "29 %".
    std::string percentageText() const;
    virtual double opacity() const { return 1.0; }
    virtual bool isEmpty() const { return false; }
};

using DisplayableList = std::vector<std::shared_ptr<const Displayable>>;

}
