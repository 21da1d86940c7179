/*
 * Plays short world timelines through the simulated Bluetooth system and checks what its callers
 * then see: paired devices, their input-device views, low-energy peripherals and the radio states
 * told to a delegate. A TestEnvironment is made before the system and run until idle before the
 * results are read, so work queued on creation is done by then. Tests of bad input also start a
 * LogCapture before the system exists, because they check both the message and what is left of the
 * state.
 */
#include "platform/bluetooth/BluetoothSystemSimulated.h"

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/TestEnvironment.h"
#include "platform/log/LogCapture.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using Dictionary = Value::Dictionary;

// Shared by the headset's entry and the lookup through the central, so both must lead to one
// peripheral.
const char* peripheralIdentifier = "E621E1F8-C36C-495A-93FC-0C247A3E6E5F";

// Keeps each reported state in order, so a missing or repeated callback shows up as a different
// list. The callback carries no state, so it is read from the manager at that moment.
class StateRecorder final : public CentralManagerDelegate {
public:
    void centralManagerDidUpdateState(CentralManager& manager) override { states.push_back(manager.state()); }
    std::vector<CentralManagerState> states;
};

// The pointer form of any_cast gives null instead of throwing, so a device without a peripheral
// yields nullptr. The type must match exactly: an any holding a shared_ptr to a derived class
// would not be found.
std::shared_ptr<Peripheral> peripheralOf(const BluetoothDevice& device)
{
    auto value = device.valueForKey(BluetoothDevice::peripheralKey);
    auto peripheral = std::any_cast<std::shared_ptr<Peripheral>>(&value);
    return peripheral ? *peripheral : nullptr;
}

TEST(BluetoothSystemSimulated, PlaysTheStepsOfTheWorld)
{
    // The address is written with colons and upper-case digits on purpose; the check below expects
    // it back as "00-1a-7d-da-71-13".
    Dictionary buds { { "address", "00:1A:7D:DA:71:13" }, { "name", "Buds" }, { "displayName", "Ben's Buds" }, { "connected", true },
        { "multiBattery", true }, { "batteryLeft", 80 }, { "batteryRight", 70 }, { "batteryCase", 40 } };
    // The "hid" part has no name of its own, so the name checked below has to come from the
    // device.
    Dictionary keyboard { { "address", "04-4b-ed-11-22-33" }, { "name", "Magic Keyboard" },
        { "hid", Dictionary { { "class", "appleBluetoothHIDDevice" }, { "charging", true }, { "keyboard", true }, { "batteryPercent", 0.75 } } } };
    Dictionary headset { { "address", "aa-bb-cc-dd-ee-ff" }, { "connected", true }, { "battery", 64 },
        { "lowEnergy", Dictionary { { "identifier", peripheralIdentifier }, { "batteryLevel", 57 } } } };
    // Only "connected" differs; with the address unchanged, the later step must update the
    // existing device object.
    Dictionary budsLater = buds;
    budsLater["connected"] = false;

    TestEnvironment environment;
    // The first step names no radio state, which leaves the default of powered on. The second
    // leaves out the keyboard, and since a step replaces the whole state, the keyboard must
    // disappear.
    auto system = BluetoothSystemSimulated::create({
        { 0, Dictionary { { "devices", Value::Array { buds, keyboard, headset } } } },
        { 30, Dictionary { { "radio", "poweredOff" }, { "devices", Value::Array { budsLater, headset } } } },
    });
    // Held in a local because makeCentralManager takes the delegate as a weak pointer; a temporary
    // would be gone before the first callback.
    auto recorder = std::make_shared<StateRecorder>();
    auto central = system->makeCentralManager(recorder, DispatchQueue::create("test.central"));
    environment.runUntilIdle();

    auto paired = system->pairedDevices();
    ASSERT_TRUE(paired);
    ASSERT_EQ(paired->size(), 3u);
    auto firstBuds = paired->at(0);
    EXPECT_EQ(firstBuds->addressString(), "00-1a-7d-da-71-13");
    EXPECT_EQ(firstBuds->getDisplayName(), "Ben's Buds");
    EXPECT_TRUE(firstBuds->isConnected());
    EXPECT_TRUE(firstBuds->isMultiBatteryDevice());
    EXPECT_EQ(firstBuds->batteryPercentCase(), 40);
    EXPECT_FALSE(system->hidDevice(BluetoothHIDDeviceClass::bluetoothHIDDevice, firstBuds));

    auto hid = system->hidDevice(BluetoothHIDDeviceClass::appleBluetoothHIDDevice, paired->at(1));
    ASSERT_TRUE(hid);
    // The same device asked for under another class gives nothing, since its entry names
    // appleBluetoothHIDDevice.
    EXPECT_FALSE(system->hidDevice(BluetoothHIDDeviceClass::appleBluetoothHIDDeviceGen2, paired->at(1)));
    EXPECT_EQ(hid->name(), "Magic Keyboard");
    EXPECT_EQ(hid->addressString(), "04-4b-ed-11-22-33");
    EXPECT_TRUE(hid->isCharging());
    EXPECT_TRUE(hid->isKeyboardDevice());
    // Exact comparison works here because 0.75 has an exact binary form.
    EXPECT_EQ(hid->batteryPercent(), 0.75f);

    auto headsetDevice = paired->at(2);
    EXPECT_EQ(headsetDevice->name(), std::nullopt);
    EXPECT_EQ(headsetDevice->nameOrAddress(), "aa-bb-cc-dd-ee-ff");
    EXPECT_EQ(headsetDevice->batteryPercentSingle(), 64);
    auto peripheral = peripheralOf(*headsetDevice);
    ASSERT_TRUE(peripheral);
    // Shared pointers compare by address, so this requires the very object the device hands out,
    // not an equal copy.
    EXPECT_EQ(central->retrievePeripherals({ *BluetoothUUID::fromString(peripheralIdentifier) }), std::vector { peripheral });
    EXPECT_EQ(recorder->states, std::vector { CentralManagerState::poweredOn });

    // Reaches the second step's time. With the keyboard gone, the headset moves from index 2 to
    // index 1.
    environment.advanceBy(seconds(30));
    paired = system->pairedDevices();
    ASSERT_EQ(paired->size(), 2u);
    EXPECT_EQ(paired->at(0), firstBuds) << "devices keep their objects by address";
    EXPECT_FALSE(firstBuds->isConnected());
    EXPECT_EQ(peripheralOf(*paired->at(1)), peripheral);
    // The extra parentheses keep the preprocessor from splitting the macro's arguments at the
    // comma inside the braces.
    EXPECT_EQ(recorder->states, (std::vector { CentralManagerState::poweredOn, CentralManagerState::poweredOff }));
}

TEST(BluetoothSystemSimulated, MalformedEntriesAreLoggedAndDropped)
{
    struct Case {
        const char* name;
        Value entry;
        bool kept;
        const char* log;
    };
    // The first four entries cost the whole device; the last four lose only the bad value and keep
    // the device. The first one is a well-formed address, rejected because it is a bare string,
    // and 300 lies above the 255 a level may reach.
    const Case cases[] = {
        { "not a dictionary", "aa-bb-cc-dd-ee-ff", false, "not a dictionary with an \"address\"" },
        { "no address", Dictionary { { "name", "Buds" } }, false, "not a dictionary with an \"address\"" },
        { "short address", Dictionary { { "address", "aa-bb-cc-dd-ee" } }, false, "six hexadecimal pairs" },
        { "address not hexadecimal", Dictionary { { "address", "aa-bb-cc-dd-ee-fg" } }, false, "six hexadecimal pairs" },
        { "level out of range", Dictionary { { "address", "aa-bb-cc-dd-ee-ff" }, { "battery", 300 } }, true, "\"battery\"" },
        { "name not a text", Dictionary { { "address", "aa-bb-cc-dd-ee-ff" }, { "name", 3 } }, true, "\"name\"" },
        { "unknown HID class", Dictionary { { "address", "aa-bb-cc-dd-ee-ff" }, { "hid", Dictionary { { "class", "Pointer" } } } }, true, "class \"Pointer\" is unknown" },
        { "peripheral without identifier", Dictionary { { "address", "aa-bb-cc-dd-ee-ff" }, { "lowEnergy", Dictionary {} } }, true, "no valid \"identifier\"" },
    };
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // Made anew for each case, so a message logged by an earlier entry cannot satisfy a later
        // check.
        TestEnvironment environment;
        LogCapture capture;
        auto system = BluetoothSystemSimulated::create({ { 0, Dictionary { { "devices", Value::Array { testCase.entry } } } } });
        environment.runUntilIdle();
        EXPECT_EQ(system->pairedDevices()->size(), testCase.kept ? 1u : 0u);
        EXPECT_TRUE(capture.contains(testCase.log));
        if (testCase.kept) {
            auto device = system->pairedDevices()->front();
            // These hold for each kept case: a dropped level reads as 0, an unknown class leaves
            // no input device, and a "lowEnergy" part without an identifier leaves no peripheral.
            EXPECT_EQ(device->batteryPercentSingle(), 0);
            EXPECT_FALSE(system->hidDevice(BluetoothHIDDeviceClass::bluetoothHIDDevice, device));
            EXPECT_FALSE(device->valueForKey(BluetoothDevice::peripheralKey).has_value());
        }
    }
}

TEST(BluetoothSystemSimulated, StateThatIsNotADictionaryIsSkipped)
{
    TestEnvironment environment;
    LogCapture capture;
    // An array stands where the step's dictionary belongs; the result must be an empty device
    // list.
    auto system = BluetoothSystemSimulated::create({ { 0, Value::Array {} } });
    environment.runUntilIdle();
    EXPECT_TRUE(capture.contains("its state is not a dictionary"));
    EXPECT_TRUE(system->pairedDevices()->empty());
}

}
}
