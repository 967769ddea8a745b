// OEM command 30h/A0h. Byte 0 of the request selects the function; 35h is the system
// lockdown switch (35h 00h reads the mode, 35h 01h mode writes it). The model lives under
// state()["lockdown"]: {"mode": 0 unlocked | 1 locked}. The command's other functions (the
// file transfer steps) are not modelled yet and answer C1h like any unhandled request.
#include "sim_bmc.h"

namespace {

using namespace bmcsim::cc;

using nlohmann::json;


constexpr uint8_t FUNCTION_LOCKDOWN = 0x35;

json& lockdownModel(bmcsim::Bmc& bmc) {
    json& model = bmc.state()["lockdown"];
    if (!model.is_object()) model = json::object();
    return model;
}

bmcsim::Response lockdown(bmcsim::Bmc& bmc, const bmcsim::Request& req) {
    if (req.data.size() < 2) return bmcsim::fail(CC_LENGTH_INVALID);
    json& model = lockdownModel(bmc);
    switch (req.data[1]) {
        case 0x00: {
            if (req.data.size() != 2) return bmcsim::fail(CC_LENGTH_INVALID);
            int mode = model.value("mode", 0);
            return bmcsim::ok({static_cast<uint8_t>(mode & 0xFF)});
        }
        case 0x01: {
            if (req.data.size() != 3) return bmcsim::fail(CC_LENGTH_INVALID);
            if (req.data[2] > 1) return bmcsim::fail(CC_INVALID_DATA);
            model["mode"] = req.data[2];
            bmc.stateChanged();
            return bmcsim::ok();
        }
        default:
            return bmcsim::fail(CC_INVALID_DATA);
    }
}

}  // namespace

BMCSIM_HANDLER(oemA0, 0x30, 0xA0) {
    if (req.data.empty()) return bmcsim::fail(CC_LENGTH_INVALID);
    if (req.data[0] == FUNCTION_LOCKDOWN) return lockdown(bmc, req);
    return bmcsim::fail(CC_INVALID_COMMAND);
}
