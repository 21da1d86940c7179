/*
 * Puts the version string of the bundle held since construction into a localised format, whatever
 * the input.
 */
#include "app/transformers/FullSoftwareVersionValueTransformer.h"

#include "platform/log/LogFormat.h"
#include "framework/support/Localization.h"

namespace ampora {

FullSoftwareVersionValueTransformer::FullSoftwareVersionValueTransformer(std::shared_ptr<const platform::Bundle> mainBundle)
    : m_mainBundle(std::move(mainBundle))
{
}

platform::AnyValue FullSoftwareVersionValueTransformer::transformedValue(const platform::AnyValue&) const
{
    const auto* version = m_mainBundle ? m_mainBundle->objectForInfoDictionaryKey("CFBundleShortVersionString") : nullptr;
    // A null bundle, a missing key and a value that is not a string all end here with no value.
    if (!version || !version->stringValue())
        return {};
    return platform::Value(platform::formatLog(localized("Version %@"), *version->stringValue()));
}

}
