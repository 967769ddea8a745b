// Firmware identity beyond the device ID and GUID: self-test results, the channel
// authentication capabilities that tell an IPMI 2.0 BMC, and the OEM revision read of the
// older firmware. The model is state()["firmware"]:
//   selftest      the two result bytes ("55 00" passed, "57 81" corrupted devices, ...)
//   ipmi20        true: the LAN channel supports IPMI 2.0 (RMCP+) connections
//   oem_revision  [major, minor, build] answered by the OEM revision read; absent: the
//                 firmware does not know that request
#include <string>

#include "sim_bmc.h"

namespace {

using namespace bmcsim::cc;

using bmcsim::Bmc;
using bmcsim::Bytes;
using nlohmann::json;

constexpr uint8_t NETFN_APP = 0x06;
constexpr uint8_t NETFN_OEM_FIRMWARE = 0x3C;
constexpr uint8_t LAN_CHANNEL = 0x01;
constexpr uint8_t CURRENT_CHANNEL = 0x0E;


json& firmware(Bmc& bmc) { return bmcsim::area(bmc, "firmware"); }

}  // namespace

BMCSIM_HANDLER(getSelfTestResults, NETFN_APP, 0x04) {
    if (!req.data.empty()) return bmcsim::fail(CC_LENGTH_INVALID);
    return bmcsim::ok(bmcsim::hexField(firmware(bmc), "selftest", {0x55, 0x00}));
}

// Request: channel (bit 7: ask for the IPMI 2.0 extended data), maximum privilege level.
// Answer: channel, authentication types (bit 7: extended data present), authentication
// status, extended capabilities (bit 1 IPMI 2.0, bit 0 IPMI 1.5), OEM ID (3), OEM data.
BMCSIM_HANDLER(getChannelAuthCapabilities, NETFN_APP, 0x38) {
    if (req.data.size() != 2) return bmcsim::fail(CC_LENGTH_INVALID);
    uint8_t channel = req.data[0] & 0x0F;
    uint8_t privilege = req.data[1] & 0x0F;
    if ((req.data[0] & 0x70) != 0 || (req.data[1] & 0xF0) != 0)
        return bmcsim::fail(CC_INVALID_DATA);
    if (channel != LAN_CHANNEL && channel != CURRENT_CHANNEL) return bmcsim::fail(CC_INVALID_DATA);
    if (privilege < 1 || privilege > 5) return bmcsim::fail(CC_INVALID_DATA);

    bool ipmi20 = firmware(bmc).value("ipmi20", true);
    bool extended = ipmi20 && (req.data[0] & 0x80) != 0;
    uint8_t authTypes = 0x17;  // none, MD2, MD5, password
    if (extended) authTypes |= 0x80;
    uint8_t capabilities = extended ? 0x03 : 0x00;
    return bmcsim::ok({channel == CURRENT_CHANNEL ? LAN_CHANNEL : channel, authTypes, 0x04,
                       capabilities, 0x00, 0x00, 0x00, 0x00});
}

// Three 32-bit little-endian numbers: major, minor, build.
BMCSIM_HANDLER(getOemFirmwareRevision, NETFN_OEM_FIRMWARE, 0x20) {
    if (!req.data.empty()) return bmcsim::fail(CC_LENGTH_INVALID);
    json& fw = firmware(bmc);
    if (!fw.contains("oem_revision") || !fw["oem_revision"].is_array())
        return bmcsim::fail(CC_INVALID_COMMAND);
    Bytes data;
    for (const json& number : fw["oem_revision"]) {
        uint32_t value = static_cast<uint32_t>(number.get<int64_t>());
        for (int shift = 0; shift < 32; shift += 8)
            data.push_back(static_cast<uint8_t>(value >> shift));
    }
    return bmcsim::ok(data);
}
