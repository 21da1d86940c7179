#pragma once

#include <string>

namespace platform {

// What a notification shows: a title, a subtitle, and whether it plays the default sound. On the
// desktop notification service the title is the summary and the subtitle the body.
struct NotificationContent {
    enum class Sound { none, defaultSound };

    std::string title;
    std::string subtitle;
    Sound sound = Sound::none;
};

}
