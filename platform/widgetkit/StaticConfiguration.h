#pragma once

#include "platform/widgetkit/WidgetConfiguration.h"

#include <memory>

namespace platform {

// A widget that the user places but does not configure: a kind, a provider of timelines of
// `Entry` (a type with a `TimePoint date`), and the content view of an entry. Modifiers return a
// changed copy; without supportedFamilies() it offers WidgetFamilies::defaultFamilies().
//
//     return StaticConfiguration<SimpleEntry>(kind, std::make_shared<Provider>(), [](const SimpleEntry& entry) { return EntryView(entry).body(); })
//         .configurationDisplayName("Devices")
//         .description("Shows the devices.");
//
// A value type; the provider is shared by the copies and must be callable from any thread.
template<typename Entry>
class StaticConfiguration {
public:
    using Content = std::function<declarative::View(const Entry&)>;

    StaticConfiguration(std::string kind, std::shared_ptr<const TimelineProvider<Entry>> provider, Content content)
        : m_kind(std::move(kind))
        , m_provider(std::move(provider))
        , m_content(std::move(content))
        , m_supportedFamilies(WidgetFamilies::defaultFamilies())
    {
    }

    StaticConfiguration configurationDisplayName(std::string displayName) const
    {
        auto copy = *this;
        copy.m_displayName = std::move(displayName);
        return copy;
    }
    StaticConfiguration description(std::string description) const
    {
        auto copy = *this;
        copy.m_description = std::move(description);
        return copy;
    }
    StaticConfiguration supportedFamilies(std::vector<WidgetFamily> families) const
    {
        auto copy = *this;
        copy.m_supportedFamilies = std::move(families);
        return copy;
    }

    const std::string& kind() const { return m_kind; }
    const std::shared_ptr<const TimelineProvider<Entry>>& provider() const { return m_provider; }
    const Content& content() const { return m_content; }

    operator WidgetConfiguration() const
    {
        auto provider = m_provider;
        auto content = m_content;
        auto shown = [content](Entry entry) {
            TimePoint date = entry.date;
            return WidgetTimeline::Entry { date, [content, entry = std::move(entry)] { return content(entry); } };
        };
        return WidgetConfiguration {
            m_kind,
            m_displayName,
            m_description,
            m_supportedFamilies,
            [provider, shown](const TimelineProviderContext& context) { return shown(provider->placeholder(context)); },
            [provider, shown](const TimelineProviderContext& context, std::function<void(WidgetTimeline::Entry)> completion) {
                provider->getSnapshot(context, [shown, completion = std::move(completion)](Entry entry) { completion(shown(std::move(entry))); });
            },
            [provider, shown](const TimelineProviderContext& context, std::function<void(WidgetTimeline)> completion) {
                provider->getTimeline(context, [shown, completion = std::move(completion)](Timeline<Entry> timeline) {
                    WidgetTimeline widgetTimeline { {}, timeline.policy };
                    for (auto& entry : timeline.entries)
                        widgetTimeline.entries.push_back(shown(std::move(entry)));
                    completion(std::move(widgetTimeline));
                });
            },
        };
    }

private:
    std::string m_kind;
    std::shared_ptr<const TimelineProvider<Entry>> m_provider;
    Content m_content;
    std::string m_displayName;
    std::string m_description;
    std::vector<WidgetFamily> m_supportedFamilies;
};

} // namespace platform
