#pragma once

#include <memory>
#include <string>

namespace platform {

class View;

// A custom item of a Touch Bar: an identifier and the view it shows. Main thread only.
class TouchBarItem {
public:
    TouchBarItem(std::string identifier, std::shared_ptr<View> view)
        : m_identifier(std::move(identifier))
        , m_view(std::move(view))
    {
    }

    const std::string& identifier() const { return m_identifier; }
    const std::shared_ptr<View>& view() const { return m_view; }

private:
    std::string m_identifier;
    std::shared_ptr<View> m_view;
};

}
