// Host and chassis controls: fan speed mode, BMC host name, chassis intrusion, boot flags and
// chassis control. The model lives under state()["chassis"].
#include <cctype>
#include <string>

#include "sim_bmc.h"

namespace {

using namespace bmcsim::cc;

using bmcsim::Bmc;
using bmcsim::Bytes;
using bmcsim::Response;
using nlohmann::json;


constexpr int FAN_MODE_COUNT = 6;
constexpr size_t HOST_NAME_LIMIT = 63;

json& chassisModel(Bmc& bmc) { return bmcsim::area(bmc, "chassis"); }

json& fanModel(Bmc& bmc) {
    json& fan = chassisModel(bmc)["fan"];
    if (!fan.is_object()) fan = json::object();
    return fan;
}

// A mode the fan controller can run: known, and set in the capability byte when the BMC
// reports one.
bool fanModeSupported(const json& fan, uint8_t mode) {
    if (mode >= FAN_MODE_COUNT) return false;
    Bytes caps = bmcsim::hexField(fan, "capabilities");
    if (caps.size() != 1 || caps[0] == 0xFF) return true;
    return (caps[0] >> mode) & 1;
}

// A host name as a BMC takes one: 1 to 63 letters, digits and inner hyphens.
bool validHostName(const Bytes& name) {
    if (name.empty() || name.size() > HOST_NAME_LIMIT) return false;
    if (name.front() == '-' || name.back() == '-') return false;
    for (uint8_t c : name)
        if (!std::isalnum(c) && c != '-') return false;
    return true;
}

const char* controlName(uint8_t action) {
    static const char* const names[] = {"power down",           "power up",
                                        "power cycle",          "hard reset",
                                        "diagnostic interrupt", "soft shutdown"};
    return names[action];
}

}  // namespace

// Fan speed mode: 00 get, 01 set mode, 02 get the capability bits.
BMCSIM_HANDLER(fanSpeedMode, 0x30, 0x45) {
    if (req.data.empty()) return bmcsim::fail(CC_LENGTH_INVALID);
    json& fan = fanModel(bmc);
    switch (req.data[0]) {
        case 0x00:
            if (req.data.size() != 1) return bmcsim::fail(CC_LENGTH_INVALID);
            return bmcsim::ok({static_cast<uint8_t>(fan.value("mode", 0))});
        case 0x01:
            if (req.data.size() != 2) return bmcsim::fail(CC_LENGTH_INVALID);
            if (!fanModeSupported(fan, req.data[1])) return bmcsim::fail(CC_INVALID_DATA);
            fan["mode"] = req.data[1];
            bmc.stateChanged();
            return bmcsim::ok();
        case 0x02:
            if (req.data.size() != 1) return bmcsim::fail(CC_LENGTH_INVALID);
            return bmcsim::ok(bmcsim::hexField(fan, "capabilities", {0xFF}));
        default:
            return bmcsim::fail(CC_INVALID_DATA);
    }
}

// Host name: 01 set (the name follows), 02 get.
BMCSIM_HANDLER(hostName, 0x30, 0x47) {
    if (req.data.empty()) return bmcsim::fail(CC_LENGTH_INVALID);
    json& model = chassisModel(bmc);
    if (req.data[0] == 0x02) {
        if (req.data.size() != 1) return bmcsim::fail(CC_LENGTH_INVALID);
        std::string name = model.value("hostname", std::string());
        return bmcsim::ok(Bytes(name.begin(), name.end()));
    }
    if (req.data[0] != 0x01) return bmcsim::fail(CC_INVALID_DATA);
    Bytes name(req.data.begin() + 1, req.data.end());
    if (!validHostName(name)) return bmcsim::fail(CC_INVALID_DATA);
    model["hostname"] = std::string(name.begin(), name.end());
    bmc.stateChanged();
    return bmcsim::ok();
}

BMCSIM_HANDLER(clearIntrusion, 0x30, 0x03) {
    if (!req.data.empty()) return bmcsim::fail(CC_LENGTH_INVALID);
    chassisModel(bmc)["intrusion"] = false;
    bmc.stateChanged();
    return bmcsim::ok();
}

// Set System Boot Options: only the boot flags parameter (5) is modelled.
BMCSIM_HANDLER(setBootOptions, 0x00, 0x08) {
    if (req.data.empty()) return bmcsim::fail(CC_LENGTH_INVALID);
    if ((req.data[0] & 0x7F) != 0x05) return bmcsim::fail(CC_PARAMETER_NOT_SUPPORTED);
    if (req.data.size() != 6) return bmcsim::fail(CC_LENGTH_INVALID);
    json& boot = chassisModel(bmc)["boot"];
    if (!boot.is_object()) boot = json::object();
    boot["flags"] = bmcsim::toHex(Bytes(req.data.begin() + 1, req.data.end()));
    bmc.stateChanged();
    return bmcsim::ok();
}

// Chassis Control: power down, up, cycle, hard reset, diagnostic interrupt, soft shutdown.
BMCSIM_HANDLER(chassisControl, 0x00, 0x02) {
    if (req.data.size() != 1) return bmcsim::fail(CC_LENGTH_INVALID);
    uint8_t action = req.data[0] & 0x0F;
    if (action > 0x05) return bmcsim::fail(CC_INVALID_DATA);
    json& model = chassisModel(bmc);
    bool on = model.value("power", std::string("on")) == "on";
    // Only power-up makes sense for a host that is off.
    if (!on && action != 0x01) return bmcsim::fail(CC_NOT_IN_PRESENT_STATE);
    if (action == 0x00 || action == 0x05) model["power"] = "off";
    if (action == 0x01) model["power"] = "on";
    model["last_control"] = controlName(action);
    bmc.stateChanged();
    return bmcsim::ok();
}
