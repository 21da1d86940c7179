#pragma once

#include "platform/appkit/InterfaceClass.h"

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A constraint of an interface file with its objects found: first.firstAnchor ==
// second.secondAnchor + constant.
struct InterfaceConstraint {
    enum class Anchor { top, bottom, leading, trailing };

    std::shared_ptr<Object> first;
    Anchor firstAnchor;
    std::shared_ptr<Object> second;
    Anchor secondAnchor;
    double constant = 0;
};

// The classes interface files may name, by name (see InterfaceClass), and how a file's
// constraints are activated (together, once per file).
//
// shared() is the process's registry, holding the object model's own classes from the start;
// programs add theirs before they load a file that names them. Tests may use a registry of their
// own. Thread-safe.
class InterfaceClassRegistry {
public:
    // False when the constraints join objects it cannot constrain.
    using ConstraintActivator = std::function<bool(const std::vector<InterfaceConstraint>&)>;

    static InterfaceClassRegistry& shared();

    // Replaces a class registered under the same name.
    void registerClass(InterfaceClass);
    // The class with everything it inherits; nullopt when it, or a class it derives from, is not
    // registered.
    std::optional<InterfaceClass> classNamed(const std::string& name) const;

    void setConstraintActivator(ConstraintActivator);
    ConstraintActivator constraintActivator() const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, InterfaceClass, std::less<>> m_classes;
    ConstraintActivator m_constraintActivator;
};

} // namespace platform
