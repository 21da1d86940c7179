#pragma once

#include "platform/foundation/Object.h"

#include <string>

namespace platform {

// One column of a table view: an identifier (what data sources and bindings key on), a header
// title and a width in points. Main thread only.
class TableColumn : public Object {
public:
    explicit TableColumn(std::string identifier, std::string title = {}, double width = 100)
        : m_identifier(std::move(identifier))
        , m_title(std::move(title))
        , m_width(width)
    {
    }

    const std::string& identifier() const { return m_identifier; }
    void setIdentifier(std::string identifier) { m_identifier = std::move(identifier); }
    const std::string& title() const { return m_title; }
    void setTitle(std::string title) { m_title = std::move(title); }
    double width() const { return m_width; }
    void setWidth(double width) { m_width = width; }

private:
    std::string m_identifier;
    std::string m_title;
    double m_width;
};

} // namespace platform
