#pragma once

#include "platform/graphics/Image.h"

#include <map>
#include <memory>
#include <mutex>

namespace platform {

// An in-memory cache of images by key. The platform may drop entries to free memory (this one
// keeps them until `removeAllObjects`), so a caller must be able to make a missing image again.
//
// Thread-safe: any thread may read and store; a later store under a key replaces the earlier.
template<typename Key>
class ImageCache {
public:
    std::shared_ptr<Image> object(const Key& key) const
    {
        std::lock_guard lock(m_mutex);
        auto found = m_objects.find(key);
        return found == m_objects.end() ? nullptr : found->second;
    }

    void setObject(std::shared_ptr<Image> image, const Key& key)
    {
        std::lock_guard lock(m_mutex);
        m_objects[key] = std::move(image);
    }

    void removeAllObjects()
    {
        std::lock_guard lock(m_mutex);
        m_objects.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::map<Key, std::shared_ptr<Image>, std::less<>> m_objects;
};

} // namespace platform
