/*
 * Builds a row around one device, describes the class to the interface loader and shows the
 * device's icon after loading. The setters stored by registerInterfaceClass() fill the weak
 * outlets that awakeFromNib() reads, so the outlets have to be connected first.
 */
#include "extensions/today/ListRowViewController.h"

#include "extensions/today/ExtensionBundle.h"
#include "extensions/today/FatalError.h"
#include "platform/appkit/InterfaceClassRegistry.h"

namespace ampora {

std::shared_ptr<ListRowViewController> ListRowViewController::create(std::shared_ptr<ConcreteDevice> batteryStatusProvider)
{
    // The constructor is private, which rules out make_shared.
    return std::shared_ptr<ListRowViewController>(new ListRowViewController(std::move(batteryStatusProvider)));
}

ListRowViewController::ListRowViewController(std::shared_ptr<ConcreteDevice> batteryStatusProvider)
    : m_device(std::move(batteryStatusProvider))
    , m_bundle(ExtensionBundle::bundle())
{
}

void ListRowViewController::registerInterfaceClass(platform::InterfaceClassRegistry& registry)
{
    using platform::ImageView;
    using platform::InterfaceClass;
    // The return type is spelled out because the body returns nothing to deduce it from.
    auto row = InterfaceClass::of<ListRowViewController>("ListRowViewController", "ViewController",
        []() -> std::shared_ptr<ListRowViewController> { fatalError("use init(batteryStatusProvider:) instead"); });
    row.outlets["batteryImageView"] = InterfaceClass::outlet<ListRowViewController, ImageView>(
        [](ListRowViewController& owner, std::shared_ptr<ImageView> view) { owner.m_batteryImageView = view; }, false);
    row.outlets["deviceImageView"] = InterfaceClass::outlet<ListRowViewController, ImageView>(
        [](ListRowViewController& owner, std::shared_ptr<ImageView> view) { owner.m_deviceImageView = view; }, false);
    registry.registerClass(std::move(row));
}

void ListRowViewController::awakeFromNib()
{
    ViewController::awakeFromNib();
    // icon() gives a pointer to const, hence the cast; a device without an icon passes null and
    // leaves the view empty.
    if (auto imageView = deviceImageView())
        imageView->setImage(std::const_pointer_cast<platform::Image>(m_device->icon()));
}

}
