// What the libusb backend does without hardware: product ID lists, device
// naming, status mapping, and the configuration information built from
// descriptors.
#include <gtest/gtest.h>
#include <libusb.h>

#include <cstdlib>
#include <vector>

#include "usbio/CUsbIo.h"
#include "usbio/LibUsbBackend.h"

namespace {

// Each case gives the text, whether it parses, and the IDs it yields. Items may be hex or decimal
// with blanks around them. "any" yields an empty list. An empty text, an empty item between
// commas, a value above 0xFFFF and trailing letters all fail.
TEST(LibUsbConfigTest, ProductIdLists) {
    struct Case {
        const char* text;
        bool ok;
        std::vector<std::uint16_t> ids;
    };
    const Case cases[] = {
        {"0x0010,0x0011", true, {0x10, 0x11}},
        {" 16 , 0x20 ", true, {16, 32}},
        {"any", true, {}},
        {"", false, {}},
        {"0x10,,0x11", false, {}},
        {"0x10000", false, {}},
        {"12ab", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Seeded with 0xBEEF so that a failed parse is seen to leave the vector as it was, and a
        // successful one to replace its contents rather than append to them.
        std::vector<std::uint16_t> out{0xBEEF};
        EXPECT_EQ(ParseProductIdList(c.text, out), c.ok);
        EXPECT_EQ(out, c.ok ? c.ids : std::vector<std::uint16_t>{0xBEEF});
    }
}

// The environment variable chooses the product IDs for one vendor, 0x1BC7. A text that does not
// parse keeps the default products and reports why through the optional error string.
TEST(LibUsbConfigTest, EnvironmentChoosesProductsAndKeepsDefaultsOnNonsense) {
    ::setenv("ZUL_USB_PRODUCT_IDS", "0x0020", 1);
    LibUsbConfig config = LibUsbConfig::FromEnvironment();
    // Only the listed product 0x0020 is accepted, and only under vendor 0x1BC7; the same product
    // under vendor 0x1BC8 is refused.
    EXPECT_TRUE(config.Accepts(0x1BC7, 0x0020));
    EXPECT_FALSE(config.Accepts(0x1BC7, 0x0010));
    EXPECT_FALSE(config.Accepts(0x1BC8, 0x0020));

    ::setenv("ZUL_USB_PRODUCT_IDS", "sensor", 1);
    std::string error;
    config = LibUsbConfig::FromEnvironment(&error);
    // The defaults 0x0010 and 0x0011 stay in force after "sensor" fails to parse.
    EXPECT_EQ(config.productIds, (std::vector<std::uint16_t>{0x0010, 0x0011}));
    EXPECT_EQ(error, "ZUL_USB_PRODUCT_IDS is not a list of product IDs: sensor");

    ::setenv("ZUL_USB_PRODUCT_IDS", "any", 1);
    // The empty list that "any" yields accepts every product of the vendor, here 0x4242.
    EXPECT_TRUE(LibUsbConfig::FromEnvironment().Accepts(0x1BC7, 0x4242));
    ::unsetenv("ZUL_USB_PRODUCT_IDS");
}

// Bus and address are written as three decimal digits each, so bus 1, address 7 becomes 001/007.
TEST(LibUsbNamingTest, DevicePathIsTheUsbfsNode) {
    EXPECT_EQ(UsbDevicePathName(1, 7), "/dev/bus/usb/001/007");
    EXPECT_EQ(UsbDevicePathName(255, 127), "/dev/bus/usb/255/127");
}

// The same libusb error maps to different codes by transfer kind. NO_DEVICE is "not responding" on
// control, "canceled" on bulk and "device gone" otherwise. TIMEOUT is "not responding" on control
// but "timeout" on bulk. A positive result is a byte count and counts as success.
TEST(LibUsbStatusTest, ErrorsMapToLayerCodes) {
    struct Case {
        int error;
        UsbTransferKind kind;
        UsbStatus status;
    };
    const Case cases[] = {
        {LIBUSB_SUCCESS, UsbTransferKind::Other, USBIO_ERR_SUCCESS},
        {5, UsbTransferKind::Control, USBIO_ERR_SUCCESS},  // a byte count
        {LIBUSB_ERROR_PIPE, UsbTransferKind::Control, USBIO_ERR_STALL},
        {LIBUSB_ERROR_NO_DEVICE, UsbTransferKind::Control, USBIO_ERR_DEV_NOT_RESPONDING},
        {LIBUSB_ERROR_NO_DEVICE, UsbTransferKind::Bulk, USBIO_ERR_CANCELED},
        {LIBUSB_ERROR_NO_DEVICE, UsbTransferKind::Other, USBIO_ERR_DEVICE_GONE},
        {LIBUSB_ERROR_TIMEOUT, UsbTransferKind::Control, USBIO_ERR_DEV_NOT_RESPONDING},
        {LIBUSB_ERROR_TIMEOUT, UsbTransferKind::Bulk, USBIO_ERR_TIMEOUT},
        {LIBUSB_ERROR_ACCESS, UsbTransferKind::Other, USBIO_ERR_ACCESS_DENIED},
        {LIBUSB_ERROR_BUSY, UsbTransferKind::Other, USBIO_ERR_DEVICE_BUSY},
        {LIBUSB_ERROR_OVERFLOW, UsbTransferKind::Bulk, USBIO_ERR_DATA_OVERRUN},
        {LIBUSB_ERROR_NOT_FOUND, UsbTransferKind::Other, USBIO_ERR_DEVICE_NOT_FOUND},
        {LIBUSB_ERROR_IO, UsbTransferKind::Bulk, USBIO_ERR_IO},
        {LIBUSB_ERROR_OTHER, UsbTransferKind::Other, USBIO_ERR_FAILED},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        EXPECT_EQ(MapLibusbError(c.error, c.kind), c.status);
    }
    // Transfer completion statuses map without a transfer kind; NO_DEVICE maps to "canceled", as
    // it does for bulk errors above.
    const std::pair<int, UsbStatus> transfers[] = {
        {LIBUSB_TRANSFER_COMPLETED, USBIO_ERR_SUCCESS},  {LIBUSB_TRANSFER_TIMED_OUT, USBIO_ERR_TIMEOUT},
        {LIBUSB_TRANSFER_CANCELLED, USBIO_ERR_CANCELED}, {LIBUSB_TRANSFER_STALL, USBIO_ERR_STALL},
        {LIBUSB_TRANSFER_NO_DEVICE, USBIO_ERR_CANCELED}, {LIBUSB_TRANSFER_OVERFLOW, USBIO_ERR_DATA_OVERRUN},
        {LIBUSB_TRANSFER_ERROR, USBIO_ERR_IO},
    };
    for (const auto& t : transfers) EXPECT_EQ(MapLibusbTransferStatus(t.first), t.second) << t.first;
}

// A code without a text gets one naming the code in hex. GetErrorText cuts at the buffer size less
// one for the terminator: 10 bytes hold the 9 characters "The devic".
TEST(LibUsbStatusTest, TextsOfCodesAreCutToTheBuffer) {
    EXPECT_EQ(UsbStatusText(0xE0FF0000u), "Unknown status code 0xE0FF0000.");
    EXPECT_EQ(UsbStatusText(USBIO_ERR_STALL), "The device stalled the request.");
    char small[10];
    CUsbIo::GetErrorText(small, sizeof small, USBIO_ERR_STALL);
    EXPECT_STREQ(small, "The devic");
}

// Builds a 9-byte interface descriptor (type 4) with the given number, alternate setting and
// endpoint count, and class 0xFF, subclass 1, protocol 2.
std::vector<std::uint8_t> Interface(int number, int alternate, int endpoints) {
    return {9,
            4,
            static_cast<std::uint8_t>(number),
            static_cast<std::uint8_t>(alternate),
            static_cast<std::uint8_t>(endpoints),
            0xFF,
            1,
            2,
            0};
}
// Builds a 7-byte endpoint descriptor (type 5); the packet size is split low byte first, so 512
// gives 0x00, 0x02.
std::vector<std::uint8_t> Endpoint(int address, int type, int packet, int interval) {
    return {7,
            5,
            static_cast<std::uint8_t>(address),
            static_cast<std::uint8_t>(type),
            static_cast<std::uint8_t>(packet),
            static_cast<std::uint8_t>(packet >> 8),
            static_cast<std::uint8_t>(interval)};
}

TEST(ConfigurationInfoTest, ConfiguredSettingsBecomeInterfacesAndPipes) {
    // Configuration header; its total-length bytes are 0, yet the descriptors behind it are found,
    // so the walk goes by the size passed in.
    std::vector<std::uint8_t> d = {9, 2, 0, 0, 2, 1, 0, 0x80, 50};
    auto add = [&d](const std::vector<std::uint8_t>& part) { d.insert(d.end(), part.begin(), part.end()); };
    add(Interface(0, 0, 2));
    add({5, 0x21, 1, 2, 3});  // class-specific, skipped
    add(Endpoint(0x81, 2, 512, 0));
    add(Endpoint(0x02, 2, 512, 0));
    add(Interface(0, 1, 1));  // other alternate setting, not chosen
    add(Endpoint(0x83, 3, 8, 4));
    add(Interface(2, 0, 1));
    add(Endpoint(0x84, 3, 16, 10));
    // Each selection is interface number, alternate setting and maximum transfer size.
    const USBIO_CONFIGURATION_INFO info = SynthesizeConfigurationInfo(
        d.data(), static_cast<std::uint32_t>(d.size()), {{0, 0, 4096}, {2, 0, 8192}});
    // Alternate setting 1 of interface 0 is not selected, so it and its endpoint 0x83 add nothing;
    // the class-specific block adds nothing either.
    ASSERT_EQ(info.NbOfInterfaces, 2u);
    EXPECT_EQ(info.InterfaceInfo[0].InterfaceNumber, 0);
    EXPECT_EQ(info.InterfaceInfo[0].NumberOfPipes, 2);
    EXPECT_EQ(info.InterfaceInfo[0].Class, 0xFF);
    EXPECT_EQ(info.InterfaceInfo[0].SubClass, 1);
    EXPECT_EQ(info.InterfaceInfo[0].Protocol, 2);
    EXPECT_EQ(info.InterfaceInfo[1].InterfaceNumber, 2);
    EXPECT_EQ(info.InterfaceInfo[1].NumberOfPipes, 1);
    // Two bulk pipes come from interface 0 and one interrupt pipe from interface 2. Each pipe
    // takes its own interface's transfer size: 4096 or 8192.
    ASSERT_EQ(info.NbOfPipes, 3u);
    const struct {
        std::uint8_t endpoint;
        std::uint32_t type;
        std::uint16_t packet;
        std::uint8_t interval;
        std::uint32_t transfer;
        std::uint8_t interface;
    } pipes[] = {{0x81, PipeTypeBulk, 512, 0, 4096, 0},
                 {0x02, PipeTypeBulk, 512, 0, 4096, 0},
                 {0x84, PipeTypeInterrupt, 16, 10, 8192, 2}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& p = info.PipeInfo[i];
        EXPECT_EQ(p.EndpointAddress, pipes[i].endpoint);
        EXPECT_EQ(p.PipeType, pipes[i].type);
        EXPECT_EQ(p.MaximumPacketSize, pipes[i].packet);
        EXPECT_EQ(p.Interval, pipes[i].interval);
        EXPECT_EQ(p.MaximumTransferSize, pipes[i].transfer);
        EXPECT_EQ(p.InterfaceNumber, pipes[i].interface);
    }
}

// Forty interfaces with two endpoints each would give 40 interfaces and 80 pipes; both tables stop
// at 32 entries instead.
TEST(ConfigurationInfoTest, TablesAreCutNotOverrunAndBrokenBlocksEndTheWalk) {
    std::vector<std::uint8_t> d = {9, 2, 0, 0, 40, 1, 0, 0x80, 50};
    std::vector<UsbInterfaceSelection> all;
    for (int i = 0; i < 40; ++i) {
        const auto itf = Interface(i, 0, 2);
        const auto in = Endpoint(0x81, 2, 64, 0), out = Endpoint(0x02, 2, 64, 0);
        d.insert(d.end(), itf.begin(), itf.end());
        d.insert(d.end(), in.begin(), in.end());
        d.insert(d.end(), out.begin(), out.end());
        all.push_back({static_cast<std::uint8_t>(i), 0, 4096});
    }
    USBIO_CONFIGURATION_INFO info =
        SynthesizeConfigurationInfo(d.data(), static_cast<std::uint32_t>(d.size()), all);
    EXPECT_EQ(info.NbOfInterfaces, 32u);
    EXPECT_EQ(info.NbOfPipes, 32u);
    // Two pipes per interface put pipes 30 and 31 on interface 15, so the pipe table fills up
    // halfway through the interfaces.
    EXPECT_EQ(info.PipeInfo[31].InterfaceNumber, 15);

    // An endpoint whose length runs past the block ends the walk.
    std::vector<std::uint8_t> broken = {9, 2, 0, 0, 1, 1, 0, 0x80, 50};
    const auto itf = Interface(0, 0, 1);
    broken.insert(broken.end(), itf.begin(), itf.end());
    // The endpoint claims 7 bytes, but only 4 remain in the block.
    broken.insert(broken.end(), {7, 5, 0x81, 2});
    info =
        SynthesizeConfigurationInfo(broken.data(), static_cast<std::uint32_t>(broken.size()), {{0, 0, 4096}});
    // The interface read before the broken endpoint still counts; no pipe is made from the broken
    // one.
    EXPECT_EQ(info.NbOfInterfaces, 1u);
    EXPECT_EQ(info.NbOfPipes, 0u);
}

}  // namespace
