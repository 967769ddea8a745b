// Constant texts and word lists of the front end.
#include "tolvan_tables.h"

namespace {

// Help lines for the boot device index. Two indexes share a row, so the entries are fixed-width
// text and not one entry per index.
constexpr const char* kBootDeviceLines[] = {
    "For reboot device index :",         "0: Default boot device",
    "1: PXE             2: Hard-drive",  "3: CD/DVD          4: Bios",
    "5: USB KEY         6: USB HDD",     "7: USB Floppy      8: USB CD/DVD",
    "9: UEFI Hard-drive 10:UEFI CD/DVD", "11:UEFI USB KEY    12:UEFI USB HDD",
    "13:UEFI USB CD/DVD 14:UEFI PXE",
};

// Short field codes, listed in the order they appear here.
constexpr const char* kFruCommonFields[] = {
    "ct", "cp", "cs", "bdt", "bm", "bpn", "bs", "bp", "pm", "pn", "ppm", "pv", "ps", "pat",
};

// More field codes, kept apart from the common list.
constexpr const char* kFruExtraFields[] = {
    "bv",    "bmac",  "dmac1", "dmac2", "dmac3", "dmac4", "dmac5",
    "dmac6", "smac1", "smac2", "smac3", "smac4", "smac5", "smac6",
};

// Each row pairs a $-numbered token with an area name and a field label; there are fourteen rows,
// $1 to $14.
constexpr DmiMapRow kDmiMap[] = {
    {"$1", "PRODUCT", "Manufacturer Name"},
    {"$2", "PRODUCT", "Product Name"},
    {"$3", "PRODUCT", "Part Number"},
    {"$4", "PRODUCT", "Product Version"},
    {"$5", "PRODUCT", "Serial Number"},
    {"$6", "PRODUCT", "Asset Tag"},
    {"$7", "BOARD", "Mfg Date"},
    {"$8", "BOARD", "Board Manufacturer"},
    {"$9", "BOARD", "Product Name"},
    {"$10", "BOARD", "Part Number"},
    {"$11", "BOARD", "Serial Number"},
    {"$12", "CHASSIS", "Type (HEX value, ex:01, 02, 03...)"},
    {"$13", "CHASSIS", "Part Number"},
    {"$14", "CHASSIS", "Serial Number"},
};

// Each row pairs a subcommand word with the operation name it runs. Every operation named here
// also appears in kPendingOperations.
constexpr NmCommand kNmCommands[] = {
    {"nmsdr", "bmc_GetNMSDR"},
    {"seltime", "bmc_GetSELTime"},
    {"deviceid", "bmc_GetDeviceID"},
    {"reset", "bmc_NMReset"},
    {"reset2default", "bmc_NMReset2Default"},
    {"updatemode", "bmc_NMUpdateMode"},
    {"selftest", "bmc_NMSelfTest"},
    {"listimagesinfo", "bmc_ListImagesInfo"},
    {"oemgetpower", "bmc_OEMGetPower"},
    {"oemgettemp", "bmc_OEMGetTemp"},
    {"pstate", "bmc_GetPState"},
    {"tstate", "bmc_GetTState"},
    {"cpumemtemp", "bmc_CPUMemTemp"},
    {"hostcpudata", "bmc_GetHostCPUData"},
};

// Help lines for the information type: a heading, then one line for each type number 1 to 3.
constexpr const char* kNdInfoTypeLines[] = {
    "Nodara Information Type:",
    "    1: Node List",
    "    2: Node Product/Serial Number",
    "    3: Node Information",
};

}  // namespace

// Each accessor returns a view over a static array. The view's size comes from the array and stays
// valid for the whole run.
std::span<const char* const> bootDeviceLines() {
    return kBootDeviceLines;
}
std::span<const char* const> fruCommonFields() {
    return kFruCommonFields;
}
std::span<const char* const> fruExtraFields() {
    return kFruExtraFields;
}
std::span<const DmiMapRow> dmiMapRows() {
    return kDmiMap;
}
std::span<const NmCommand> nmCommands() {
    return kNmCommands;
}
std::span<const char* const> ndInfoTypeLines() {
    return kNdInfoTypeLines;
}
