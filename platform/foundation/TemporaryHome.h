#pragma once

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>

namespace platform {

// For tests: points HOME at a new empty folder for the object's lifetime, then restores HOME and
// removes the folder. Create it on the test's thread before any other thread reads HOME.
class TemporaryHome {
public:
    TemporaryHome()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "home-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary home");
        m_path = std::filesystem::canonical(pattern);
        if (const char* old = std::getenv("HOME"))
            m_oldHome = old;
        ::setenv("HOME", m_path.c_str(), 1);
    }
    ~TemporaryHome()
    {
        if (m_oldHome)
            ::setenv("HOME", m_oldHome->c_str(), 1);
        else
            ::unsetenv("HOME");
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    TemporaryHome(const TemporaryHome&) = delete;
    TemporaryHome& operator=(const TemporaryHome&) = delete;

    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
    std::optional<std::string> m_oldHome;
};

} // namespace platform
