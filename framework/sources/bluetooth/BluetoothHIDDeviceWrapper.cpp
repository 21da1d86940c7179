/*
 * Turns a platform HID object into a Device, refusing at creation one that isWellFormed rejects.
 * The check runs once, before the object is moved into the wrapper, so changes the object
 * undergoes later are not checked again. The icon is chosen anew on each call from the object's
 * own flags.
 */
#include "framework/sources/bluetooth/BluetoothHIDDeviceWrapper.h"

#include "framework/catalogue/ProductCentral.h"
#include "framework/sources/bluetooth/IsWellFormed.h"
#include "framework/support/Log.h"
#include "platform/graphics/NamedImages.h"

namespace ampora {

std::shared_ptr<BluetoothHIDDeviceWrapper> BluetoothHIDDeviceWrapper::create(std::shared_ptr<platform::BluetoothHIDDevice> hidDevice, std::string name, std::string identifier)
{
    // Dereferenced without a test, so hidDevice must not be null; the check must also precede the
    // std::move below, which empties the pointer.
    if (!checkWellFormed(*hidDevice))
        return nullptr;
    // The constructor is protected, so std::make_shared could not call it.
    return std::shared_ptr<BluetoothHIDDeviceWrapper>(new BluetoothHIDDeviceWrapper(std::move(hidDevice), std::move(name), std::move(identifier)));
}

BluetoothHIDDeviceWrapper::BluetoothHIDDeviceWrapper(std::shared_ptr<platform::BluetoothHIDDevice> hidDevice, std::string name, std::string identifier)
    : m_hidDevice(std::move(hidDevice))
    , m_hidDeviceName(std::move(name))
    , m_hidDeviceIdentifier(std::move(identifier))
{
}

bool BluetoothHIDDeviceWrapper::checkWellFormed(const platform::BluetoothHIDDevice& hidDevice)
{
    if (isWellFormed(hidDevice))
        return true;
    Log::frameworkLog().error("device %@ is not well formed, bailing early", hidDevice);
    return false;
}

std::shared_ptr<const platform::Image> BluetoothHIDDeviceWrapper::icon() const
{
    // Order matters when several flags are set: an object that is both mouse and keyboard gets the
    // mouse picture.
    if (m_hidDevice->isMouseDevice())
        return ProductCentral::shared().deviceImage(DeviceImageKind::mouse);
    if (m_hidDevice->isTrackpadDevice())
        return ProductCentral::shared().deviceImage(DeviceImageKind::trackpad);
    if (m_hidDevice->isKeyboardDevice())
        return ProductCentral::shared().deviceImage(DeviceImageKind::keyboard);
    return platform::NamedImages::image(platform::NamedImages::bluetoothTemplate);
}

}
