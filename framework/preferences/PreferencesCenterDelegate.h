#pragma once

namespace ampora {

// Told by PreferencesCenter after any of the shared settings changed, in this process or another.
// Called on the thread that reported the change (the writing thread, or the settings layer's own
// thread for another process's write); a delegate that updates views hops to the main queue.
class PreferencesCenterDelegate {
public:
    virtual ~PreferencesCenterDelegate() = default;
    virtual void preferencesCenterDidUpdate() = 0;
};

}
