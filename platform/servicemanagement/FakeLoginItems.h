#pragma once

#include "platform/servicemanagement/LoginItems.h"

#include <mutex>
#include <utility>
#include <vector>

namespace platform {

// Records every setEnabled call and answers with `result` (true unless a test sets it).
//
//   auto loginItems = std::make_shared<platform::FakeLoginItems>();
//   platform::ScopedOverride installed(platform::LoginItems::backendOverride(), loginItems);
//   codeUnderTest();
//   EXPECT_EQ(loginItems->calls(), (std::vector<std::pair<std::string, bool>> { { "org.example.Helper", true } }));
//
// Thread-safe.
class FakeLoginItems : public LoginItems {
public:
    using Call = std::pair<std::string, bool>;

    bool setEnabled(const std::string& identifier, bool enabled) override
    {
        std::lock_guard lock(m_mutex);
        m_calls.emplace_back(identifier, enabled);
        return m_result;
    }

    void setResult(bool result)
    {
        std::lock_guard lock(m_mutex);
        m_result = result;
    }

    std::vector<Call> calls() const
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }

private:
    mutable std::mutex m_mutex;
    bool m_result = true;
    std::vector<Call> m_calls;
};

} // namespace platform
