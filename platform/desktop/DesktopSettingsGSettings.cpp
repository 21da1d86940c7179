#include "platform/desktop/DesktopSettingsGSettings.h"

#include <gio/gio.h>

namespace platform {

std::optional<bool> DesktopSettingsGSettings::boolValue(const std::string& schema, const std::string& key)
{
    GSettingsSchemaSource* source = g_settings_schema_source_get_default();
    if (!source)
        return std::nullopt;
    GSettingsSchema* found = g_settings_schema_source_lookup(source, schema.c_str(), TRUE);
    if (!found)
        return std::nullopt;
    std::optional<bool> value;
    if (g_settings_schema_has_key(found, key.c_str())) {
        GSettingsSchemaKey* schemaKey = g_settings_schema_get_key(found, key.c_str());
        bool isBoolean = g_variant_type_equal(g_settings_schema_key_get_value_type(schemaKey), G_VARIANT_TYPE_BOOLEAN);
        g_settings_schema_key_unref(schemaKey);
        if (isBoolean) {
            GSettings* settings = g_settings_new_full(found, nullptr, nullptr);
            value = g_settings_get_boolean(settings, key.c_str());
            g_object_unref(settings);
        }
    }
    g_settings_schema_unref(found);
    return value;
}

} // namespace platform
