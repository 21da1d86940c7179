#pragma once

#include <memory>

namespace platform {

class Scrubber;
class View;

// Supplies a scrubber's items: their number and one view per index, asked at every reloadData.
// Main thread only.
class ScrubberDataSource {
public:
    virtual ~ScrubberDataSource() = default;
    virtual int numberOfItems(Scrubber&) = 0;
    virtual std::shared_ptr<View> viewForItemAt(Scrubber&, int index) = 0;
};

}
