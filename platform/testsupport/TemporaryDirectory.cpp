/*
 * Makes a uniquely named folder and removes it with its contents on destruction.
 */
#include "platform/testsupport/TemporaryDirectory.h"

#include <stdexcept>
#include <stdlib.h>

namespace platform {

TemporaryDirectory::TemporaryDirectory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "test-XXXXXX").string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot create a temporary folder from " + pattern);
    m_path = pattern;
}

TemporaryDirectory::~TemporaryDirectory()
{
    // Takes the error code so that a failed removal is not thrown from the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(m_path, ignored);
}

}
