#pragma once

namespace platform {

class StatusItem;

// What shows a status item in the desktop's status area, told of each change of the item. Made by
// the status bar for each item, owned by the item. Main thread only.
class StatusItemPresenter {
public:
    // menu: another menu was set; menuContent: the menu's delegate would build it differently now.
    enum class Change { visibility, length, content, menu, menuContent };

    virtual ~StatusItemPresenter() = default;
    virtual void statusItemDidChange(StatusItem& item, Change change) = 0;
};

}
