#include "platform/desktop/DesktopSettingsGSettings.h"

#include <gio/gio.h>

namespace platform {

namespace {

// A settings object of the schema when it is installed, else null.
GSettings* makeSettings(const std::string& schema)
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    GSettingsSchema* found = source ? g_settings_schema_source_lookup(source, schema.c_str(), TRUE) : nullptr;
    if (!found)
        return nullptr;
    GSettings* settings = g_settings_new_full(found, nullptr, nullptr);
    g_settings_schema_unref(found);
    return settings;
}

}

DesktopSettingsGSettings::~DesktopSettingsGSettings()
{
    for (auto& [schema, settings] : m_settings) {
        if (settings)
            g_object_unref(settings);
    }
}

std::optional<bool> DesktopSettingsGSettings::boolValue(const std::string& schema, const std::string& key)
{
    std::lock_guard lock(m_mutex);
    auto [entry, isNew] = m_settings.try_emplace(schema, nullptr);
    if (isNew)
        entry->second = makeSettings(schema);
    GSettings* settings = entry->second;
    if (!settings)
        return std::nullopt;
    GSettingsSchema* found = nullptr;
    g_object_get(settings, "settings-schema", &found, nullptr);
    std::optional<bool> value;
    if (found && g_settings_schema_has_key(found, key.c_str())) {
        GSettingsSchemaKey* schemaKey = g_settings_schema_get_key(found, key.c_str());
        if (g_variant_type_equal(g_settings_schema_key_get_value_type(schemaKey), G_VARIANT_TYPE_BOOLEAN))
            value = g_settings_get_boolean(settings, key.c_str());
        g_settings_schema_key_unref(schemaKey);
    }
    if (found)
        g_settings_schema_unref(found);
    return value;
}

} // namespace platform
