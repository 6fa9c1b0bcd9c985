/*
 * Checks how a serial port is shown to the user: as a short name cut from its path, and as a list
 * row with a tooltip for a detected device. The short name works on the text of the path alone,
 * while row and tooltip are put together from the fields of a SerialDevice, including the reason
 * it cannot be opened.
 */
#include "link/port_display.h"

#include <gtest/gtest.h>

namespace commlink {
namespace {

// Under /dev/ the prefix goes, so pts/3 keeps its folder; elsewhere the last path component
// remains, even before a trailing slash. A by-id name is cut after its last underscore if a serial
// number follows there, and otherwise stays whole.
TEST(ShortPortName, TheDevicesOwnName) {
    const struct Case {
        const char* port;
        const char* shown;
    } cases[] = {
        {"COM1", "COM1"},
        {"", ""},
        {"/dev/ttyUSB0", "ttyUSB0"},
        {"/dev/pts/3", "pts/3"},
        {"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "A50285BI-if00-port0"},
        {"/dev/serial/by-id/usb-Arduino__www.arduino.cc__0043_5573932393735151F0B1-if00", "5573932393735151F0B1-if00"},
        // No serial number: the part after the last underscore would say nothing.
        {"/dev/serial/by-id/usb-1a86_USB_Serial_-if00-port0", "usb-1a86_USB_Serial_-if00-port0"},
        {"/dev/serial/by-id/pci-0000:00:1f.3", "pci-0000:00:1f.3"},
        {"/home/ann/src/meter/.demo/meter-port", "meter-port"},
        {"/tmp/meter-port/", "meter-port"},
        {"/", "/"},
    };
    for (const Case& test : cases) EXPECT_EQ(ShortPortName(test.port), test.shown) << test.port;
}

TEST(DeviceRow, NamesBesideEachOtherAndWhyNot) {
    const SerialDevice ftdi{"/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0",
                            "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "ttyUSB0", ""};
    SerialDevice barred = ftdi;
    barred.problem = "not in group dialout";
    // With no by-id name, the row falls back to the path and drops the brackets.
    const SerialDevice bare{"/dev/ttyACM1", "", "ttyACM1", "only root may open it"};
    EXPECT_EQ(DeviceRowText(ftdi), "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 (ttyUSB0)");
    EXPECT_EQ(DeviceRowText(barred), "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0 (ttyUSB0): not in group dialout");
    EXPECT_EQ(DeviceRowText(bare), "/dev/ttyACM1: only root may open it");
    EXPECT_EQ(DeviceToolTip(ftdi), ftdi.path);
    EXPECT_EQ(DeviceToolTip(barred), ftdi.path + "\nYou may not open it: you are not in group dialout. Ask for "
                                                  "membership (sudo adduser $USER dialout), then log in again.");
    // Only a missing group brings the adduser hint; another problem is quoted as it is.
    EXPECT_EQ(DeviceToolTip(bare), "/dev/ttyACM1\nYou may not open it: only root may open it.");
}

}  // namespace
}  // namespace commlink
