// BMC restarts: cold reset, the OEM factory defaults and the factory password options. Each
// is answered, recorded under state()["reset"], and then the BMC restarts (answers nothing
// for the scenario's number of requests).
#include <string>

#include "sim_bmc.h"

namespace {

using namespace bmcsim::cc;

using bmcsim::Bmc;
using bmcsim::Bytes;
using bmcsim::Response;
using nlohmann::json;


json& resetModel(Bmc& bmc) { return bmcsim::area(bmc, "reset"); }

// Records what restarted the BMC, then restarts it.
Response restart(Bmc& bmc, const char* countKey, const char* silentKey, const std::string& what) {
    json& model = resetModel(bmc);
    model[countKey] = model.value(countKey, 0) + 1;
    model["last"] = what;
    bmc.stateChanged();
    bmc.goSilentFor(model.value(silentKey, 0));
    return bmcsim::ok();
}

Response factoryDefault(Bmc& bmc, const std::string& what) {
    return restart(bmc, "factory_defaults", "factory_default_silent_requests", what);
}

}  // namespace

BMCSIM_HANDLER(coldReset, 0x06, 0x02) {
    if (!req.data.empty()) return bmcsim::fail(CC_LENGTH_INVALID);
    return restart(bmc, "cold_resets", "cold_reset_silent_requests", "cold reset");
}

// Factory default keeping users; also the default-password variant.
BMCSIM_HANDLER(oemFactoryDefault, 0x30, 0x40) {
    if (!req.data.empty()) return bmcsim::fail(CC_LENGTH_INVALID);
    return factoryDefault(bmc, "factory default");
}

// Factory default with LAN and FRU cleared; with the byte 01 (AMI firmware) only the LAN.
BMCSIM_HANDLER(oemFactoryDefaultAll, 0x30, 0x41) {
    if (req.data.empty()) return factoryDefault(bmc, "factory default all");
    if (req.data.size() != 1) return bmcsim::fail(CC_LENGTH_INVALID);
    if (req.data[0] != 0x01) return bmcsim::fail(CC_INVALID_DATA);
    return factoryDefault(bmc, "factory default lan");
}

BMCSIM_HANDLER(oemFactoryDefaultLan, 0x30, 0x42) {
    if (!req.data.empty()) return bmcsim::fail(CC_LENGTH_INVALID);
    return factoryDefault(bmc, "factory default lan");
}

// Factory default keeping (00) or resetting to the default account (01) the passwords.
BMCSIM_HANDLER(oemFactoryPassword, 0x30, 0x48) {
    if (req.data.size() != 1) return bmcsim::fail(CC_LENGTH_INVALID);
    if (req.data[0] > 0x01) return bmcsim::fail(CC_INVALID_DATA);
    return factoryDefault(bmc, "factory password option " + std::to_string(req.data[0]));
}

// The generic IPMI 2.0 factory default of the OEM group (IANA 5E 2B 00).
BMCSIM_HANDLER(groupFactoryDefault, 0x2E, 0xCC) {
    static const Bytes expected = {0x5E, 0x2B, 0x00, 0x0A, 0x01, 0xFF, 0x00, 0x00, 0x00};
    if (req.data.size() != expected.size()) return bmcsim::fail(CC_LENGTH_INVALID);
    if (req.data != expected) return bmcsim::fail(CC_INVALID_DATA);
    factoryDefault(bmc, "factory default ipmi20");
    return bmcsim::ok({0x5E, 0x2B, 0x00});
}
