/*
 * Carries device lists from a remote observer to a single delegate, keeping its state on the main
 * thread. A push enters through didUpdateDevices, receiveDevices runs it in place or queues it on
 * the main queue, and storeDevicesAndNotify drops it when it equals the stored list. The accessors
 * check the thread themselves, so code that goes through them needs no check of its own.
 */
#include "extensions/today/LocalObserver.h"

#include "extensions/today/DeviceListEquality.h"
#include "framework/xpc/RemoteDeviceObserver.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/ThreadChecks.h"

namespace ampora {

namespace {

// In every build: the devices are the view controller's rows, and a race on them is a
// programming error.
void checkMainQueue(const char* file, int line)
{
    if (!platform::RunLoop::isMainThread())
        platform::threadCheckFailed("on the main queue", file, line);
}

}

std::shared_ptr<LocalObserver> LocalObserver::shared()
{
    // Asked on each call, before the static below, so a call made under an override neither builds
    // nor starts the real remote observer.
    if (auto installed = sharedOverride().get())
        return installed;
    static std::shared_ptr<LocalObserver> observer = create(RemoteDeviceObserver::create(false));
    return observer;
}

platform::OverrideSlot<std::shared_ptr<LocalObserver>>& LocalObserver::sharedOverride()
{
    static platform::OverrideSlot<std::shared_ptr<LocalObserver>> slot;
    return slot;
}

std::shared_ptr<LocalObserver> LocalObserver::create(std::shared_ptr<RemoteDeviceObserver> remoteObserver)
{
    std::shared_ptr<LocalObserver> observer(new LocalObserver(std::move(remoteObserver)));
    // Set before start(), so that a list arriving because of the start already has a receiver.
    observer->m_remoteObserver->setDelegate(observer);
    observer->m_remoteObserver->start();
    return observer;
}

LocalObserver::LocalObserver(std::shared_ptr<RemoteDeviceObserver> remoteObserver)
    : m_remoteObserver(std::move(remoteObserver))
{
}

const ConcreteDeviceList& LocalObserver::devices() const
{
    checkMainQueue(__FILE__, __LINE__);
    return m_devices;
}

void LocalObserver::setDevices(ConcreteDeviceList devices)
{
    checkMainQueue(__FILE__, __LINE__);
    m_devices = std::move(devices);
}

std::shared_ptr<LocalObserverDelegate> LocalObserver::delegate() const
{
    checkMainQueue(__FILE__, __LINE__);
    return m_delegate.lock();
}

void LocalObserver::setDelegate(std::weak_ptr<LocalObserverDelegate> delegate)
{
    checkMainQueue(__FILE__, __LINE__);
    m_delegate = std::move(delegate);
}

void LocalObserver::didUpdateDevices(ConcreteDeviceList devices)
{
    receiveDevices(std::move(devices));
}

void LocalObserver::receiveDevices(ConcreteDeviceList list)
{
    if (platform::RunLoop::isMainThread()) {
        storeDevicesAndNotify(std::move(list));
        return;
    }
    // The weak capture lets the observer go away while the block waits; the list is then dropped.
    platform::DispatchQueue::main()->async([weakThis = weak_from_this(), list = std::move(list)]() mutable {
        if (auto observer = weakThis.lock())
            observer->storeDevicesAndNotify(std::move(list));
    });
}

void LocalObserver::storeDevicesAndNotify(ConcreteDeviceList list)
{
    if (devicesEqual(list, devices()))
        return;
    // Stored before the delegate is told, so a delegate that reads devices() during the call sees
    // the new list.
    setDevices(std::move(list));
    if (auto delegate = this->delegate())
        delegate->devicesDidChange(devices());
}

}
