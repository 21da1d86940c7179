#pragma once

namespace platform {

class StatusItem;

// What shows a status item in the desktop's status area, told of each change of the item. Made by
// the status bar for each item, owned by the item. Main thread only.
class StatusItemPresenter {
public:
    enum class Change { visibility, length, content, menu };

    virtual ~StatusItemPresenter() = default;
    virtual void statusItemDidChange(StatusItem& item, Change change) = 0;
};

}
