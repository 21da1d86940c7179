#pragma once

namespace platform {

// The layer transaction of the main thread. Nothing in this object model animates, but code that
// turns implicit animations off for a while and restores the earlier setting (a row's layout) keeps
// working as written:
//
//     bool previous = Transaction::disableActions();
//     Transaction::setDisableActions(true);
//     View::layout();
//     Transaction::setDisableActions(previous);
//
// Main thread only.
class Transaction {
public:
    static bool disableActions();
    static void setDisableActions(bool disable);
};

} // namespace platform
