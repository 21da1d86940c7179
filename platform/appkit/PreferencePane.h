#pragma once

#include "platform/appkit/ViewController.h"

#include <memory>
#include <string>

namespace platform {

class Image;

// A pane of a preferences window: a view controller that also names itself for the toolbar.
class PreferencePane : public ViewController {
public:
    virtual std::string paneIdentifier() const = 0;
    virtual std::string paneTitle() const = 0;
    virtual std::shared_ptr<Image> toolbarItemIcon() const = 0;
};

} // namespace platform
