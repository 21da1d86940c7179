/*
 * Answers names from two maps under one mutex: registered images first, then system images, which
 * are made on first request and kept. Because the maps are separate, a registration only hides a
 * system image, and removing it brings the same object back.
 */
#include "platform/graphics/NamedImages.h"

#include "platform/graphics/SystemImages.h"

#include <map>
#include <mutex>

namespace platform {

namespace {

std::mutex registryMutex;

std::map<std::string, std::shared_ptr<Image>, std::less<>>& registered()
{
    static std::map<std::string, std::shared_ptr<Image>, std::less<>> images;
    return images;
}

std::map<std::string, std::shared_ptr<Image>, std::less<>>& systemImages()
{
    static std::map<std::string, std::shared_ptr<Image>, std::less<>> images;
    return images;
}

} // namespace

std::shared_ptr<Image> NamedImages::image(std::string_view name)
{
    std::lock_guard lock(registryMutex);
    if (auto found = registered().find(name); found != registered().end())
        return found->second;
    if (auto found = systemImages().find(name); found != systemImages().end())
        return found->second;
    // The lock is held here so that two threads cannot make the same image twice. The mutex is not
    // recursive, so SystemImages::make must not call NamedImages. A null result is not stored.
    auto image = SystemImages::make(name);
    if (image) {
        image->setName(std::string(name));
        systemImages().emplace(std::string(name), image);
    }
    return image;
}

void NamedImages::registerImage(const std::string& name, std::shared_ptr<Image> image)
{
    std::lock_guard lock(registryMutex);
    if (!image) {
        registered().erase(name);
        return;
    }
    // An image registered under two names keeps the later one as its own name.
    image->setName(name);
    registered()[name] = std::move(image);
}

} // namespace platform
