/*
 * Reads booleans through GIO, checking schema, key and value type before asking for the value,
 * because GLib ends the process on an unknown schema or key. One mutex covers both the map and the
 * reads. A schema that was not found stays in the map as an empty entry, so installing it later
 * changes nothing for this object.
 */
#include "platform/desktop/DesktopSettingsGSettings.h"

#include <gio/gio.h>

namespace platform {

DesktopSettingsGSettings::Entry DesktopSettingsGSettings::makeEntry(const std::string& schema)
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* found = source ? g_settings_schema_source_lookup(source, schema.c_str(), TRUE) : nullptr;
    if (!found)
        return {};
    // The lookup's reference to the schema passes to the entry, and the destructor releases it.
    return { g_settings_new_full(found, nullptr, nullptr), found };
}

DesktopSettingsGSettings::~DesktopSettingsGSettings()
{
    for (auto& [name, entry] : m_settings) {
        if (entry.settings)
            g_object_unref(entry.settings);
        if (entry.schema)
            g_settings_schema_unref(entry.schema);
    }
}

std::optional<bool> DesktopSettingsGSettings::boolValue(const std::string& schema, const std::string& key)
{
    std::lock_guard lock(m_mutex);
    auto [found, isNew] = m_settings.try_emplace(schema);
    if (isNew)
        found->second = makeEntry(schema);
    const Entry& entry = found->second;
    if (!entry.settings || !g_settings_schema_has_key(entry.schema, key.c_str()))
        return std::nullopt;
    // This gives a new reference, released below whether or not the type matches.
    GSettingsSchemaKey* schemaKey = g_settings_schema_get_key(entry.schema, key.c_str());
    std::optional<bool> value;
    if (g_variant_type_equal(g_settings_schema_key_get_value_type(schemaKey), G_VARIANT_TYPE_BOOLEAN))
        value = g_settings_get_boolean(entry.settings, key.c_str());
    g_settings_schema_key_unref(schemaKey);
    return value;
}

} // namespace platform
