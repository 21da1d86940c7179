#pragma once

#include "platform/foundation/AnyValue.h"
#include "platform/foundation/Object.h"

#include <cstddef>
#include <memory>

namespace platform {

// Arranges an array of objects for table columns: its content is usually bound ("contentArray")
// to a key path such as preferencesCenter.devicePreferenceEntries, and the columns to
// arrangedObjects.<key>. It does not sort or filter: arranged order is content order, so a row
// index is an index into the bound array.
//
//   auto entries = ArrayController::create();
//   Binding::bind(entries, "contentArray", pane, "preferencesCenter.devicePreferenceEntries");
//   Binding::bind(nameColumn, "value", entries, "arrangedObjects.deviceName");
//   entries->removeObjectAtArrangedObjectIndex(2);   // writes the shorter array back to the pane
//
// Key-value coding: "arrangedObjects" and "content" (both the array; "content" also settable),
// each announced on every change of the content. Main thread only (checked).
class ArrayController : public Object {
public:
    static std::shared_ptr<ArrayController> create();

    const AnyValue::Array& arrangedObjects() const;
    void setContent(AnyValue::Array content);
    // Removes the object at `index` from the arranged objects and writes the array without it back
    // through the "contentArray" binding, when there is one; when the bound object refuses it (or
    // is gone), the object stays. Nothing past the end.
    void removeObjectAtArrangedObjectIndex(std::size_t index);

    AnyValue valueForKey(const std::string& key) const override;
    bool setValueForKey(const std::string& key, const AnyValue& value) override;
    std::string description() const override;

    // Use create(); public only for std::make_shared.
    ArrayController() = default;

private:
    AnyValue::Array m_content;
};

} // namespace platform
