// Constant tables of the host and chassis controls: fan speed modes and one-time boot devices.
#include "generic_util.h"

const fan_speed_mode fanSpeedModes[FAN_SPEED_MODE_COUNT] = {
    {"Standard", "0:Standard"},           // 0
    {"Full", "1:Full"},                   // 1
    {"Optimal", "2:Optimal"},             // 2
    {"PUE2 Optimal", "3:PUE2 Optimal"},   // 3
    {"Heavy IO speed", "4:Heavy IO"},     // 4
    {"PUE3 IO speed", "5:PUE3 Optimal"},  // 5: shown, but never set
};

// Bytes 1 and 2 of the boot flags parameter: 0x80 valid for the next boot only (0xA0 also
// asks for an EFI boot), then the boot device selector.
const boot_device bootDevices[BOOT_DEVICE_COUNT] = {
    {FALSE, 0x00, 0x00},  // 0 default boot device
    {TRUE, 0x80, 0x04},   // 1 PXE
    {TRUE, 0x80, 0x08},   // 2 Hard-drive
    {TRUE, 0x80, 0x14},   // 3 CD/DVD
    {TRUE, 0x80, 0x18},   // 4 Bios
    {TRUE, 0x80, 0x24},   // 5 USB KEY
    {TRUE, 0x80, 0x2C},   // 6 USB HDD
    {TRUE, 0x80, 0x1C},   // 7 USB Floppy
    {TRUE, 0x80, 0x20},   // 8 USB CD/DVD
    {TRUE, 0xA0, 0x24},   // 9 UEFI Hard-drive
    {TRUE, 0xA0, 0x14},   // 10 UEFI CD/DVD
    {TRUE, 0xA0, 0x08},   // 11 UEFI USB KEY
    {TRUE, 0xA0, 0x2C},   // 12 UEFI USB HDD
    {TRUE, 0xA0, 0x20},   // 13 UEFI USB CD/DVD
    {TRUE, 0xA0, 0x04},   // 14 UEFI PXE
};
