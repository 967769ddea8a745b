// LAN configuration of channel 1: Get/Set LAN Configuration Parameters with the IPv4
// settings, validated as a BMC does. The model is state()["lan"]:
//   ip, netmask, gateway  dotted text ("192.168.10.50")
//   mac                   "00:25:90:1A:2B:3C"
//   dhcp                  true: the address source is DHCP
//   arp_control           BMC-generated ARP control byte (bit 0 gratuitous ARP, bit 1 replies)
//   vlan                  {"enabled": bool, "id": 0-4095}
//   address_protocol      0 IPv4, 1 IPv6, 2 both
//   unsupported           parameter numbers this BMC answers with 0x80
//   mac_change_silent_requests  the firmware restarts after a MAC change and answers
//                         nothing for that many requests (0: it does not restart)
#include "handlers_lan.h"

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

namespace bmcsim::lan {

namespace {

using namespace bmcsim::cc;

using nlohmann::json;

constexpr uint8_t NETFN_TRANSPORT = 0x0C;
constexpr uint8_t LAN_CHANNEL = 0x01;
constexpr uint8_t PARAMETER_REVISION = 0x11;


std::map<uint8_t, Parameter>& parameters() {
    static std::map<uint8_t, Parameter> table;
    return table;
}

// ---- The model's text forms, read and written here (never with the tool's own code).

Bytes parseDotted(const std::string& text) {
    unsigned int a, b, c, d;
    int end = 0;
    if (std::sscanf(text.c_str(), "%3u.%3u.%3u.%3u%n", &a, &b, &c, &d, &end) != 4 ||
        end != static_cast<int>(text.size()) || a > 255 || b > 255 || c > 255 || d > 255)
        throw std::invalid_argument("lan: not a dotted IPv4 address: " + text);
    return {static_cast<uint8_t>(a), static_cast<uint8_t>(b), static_cast<uint8_t>(c),
            static_cast<uint8_t>(d)};
}

std::string dotted(const Bytes& b) {
    char text[16];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", b[0], b[1], b[2], b[3]);
    return text;
}

Bytes parseMac(const std::string& text) {
    unsigned int o[6];
    int end = 0;
    if (std::sscanf(text.c_str(), "%2x:%2x:%2x:%2x:%2x:%2x%n", &o[0], &o[1], &o[2], &o[3], &o[4],
                    &o[5], &end) != 6 ||
        end != static_cast<int>(text.size()))
        throw std::invalid_argument("lan: not a MAC address: " + text);
    Bytes mac;
    for (unsigned int octet : o) mac.push_back(static_cast<uint8_t>(octet));
    return mac;
}

std::string colonMac(const Bytes& b) {
    char text[18];
    std::snprintf(text, sizeof(text), "%02X:%02X:%02X:%02X:%02X:%02X", b[0], b[1], b[2], b[3], b[4],
                  b[5]);
    return text;
}

// A subnet mask is a run of ones followed by zeros.
bool isContiguousMask(const Bytes& b) {
    uint32_t mask = static_cast<uint32_t>(b[0]) << 24 | static_cast<uint32_t>(b[1]) << 16 |
                    static_cast<uint32_t>(b[2]) << 8 | b[3];
    uint32_t inverted = ~mask;
    return (inverted & (inverted + 1)) == 0;
}

// ---- The IPv4 parameters: get answers the data after the revision byte, set takes the
// data after channel and selector.

Response setOneByte(Bmc& bmc, const Bytes& data, const char* key, uint8_t max) {
    if (data.size() != 1) return fail(CC_LENGTH_INVALID);
    if (data[0] > max) return fail(CC_INVALID_DATA);
    model(bmc)[key] = data[0];
    bmc.stateChanged();
    return ok();
}

Response getAddress(Bmc& bmc, const char* key) {
    return ok(parseDotted(model(bmc).value(key, std::string("0.0.0.0"))));
}

Response setAddress(Bmc& bmc, const Bytes& data, const char* key) {
    if (data.size() != 4) return fail(CC_LENGTH_INVALID);
    model(bmc)[key] = dotted(data);
    bmc.stateChanged();
    return ok();
}

Response getSetInProgress(Bmc&, uint8_t, uint8_t) {
    return ok({0x00});
}  // set complete

Response setSetInProgress(Bmc&, const Bytes& data) {
    if (data.size() != 1) return fail(CC_LENGTH_INVALID);
    if ((data[0] & 0x03) == 0x03) return fail(CC_INVALID_DATA);
    return ok();
}

// None, MD2, MD5 and password authentication.
Response getAuthTypeSupport(Bmc&, uint8_t, uint8_t) {
    return ok({0x17});
}

Response getIp(Bmc& bmc, uint8_t, uint8_t) {
    return getAddress(bmc, "ip");
}
Response setIp(Bmc& bmc, const Bytes& data) {
    return setAddress(bmc, data, "ip");
}

Response getIpSource(Bmc& bmc, uint8_t, uint8_t) {
    return ok({static_cast<uint8_t>(model(bmc).value("dhcp", false) ? 0x02 : 0x01)});
}

Response setIpSource(Bmc& bmc, const Bytes& data) {
    if (data.size() != 1) return fail(CC_LENGTH_INVALID);
    // Only static and DHCP can be chosen; BIOS and other sources are not for setting.
    if (data[0] != 0x01 && data[0] != 0x02) return fail(CC_INVALID_DATA);
    model(bmc)["dhcp"] = data[0] == 0x02;
    bmc.stateChanged();
    return ok();
}

Response getMac(Bmc& bmc, uint8_t, uint8_t) {
    return ok(parseMac(model(bmc).value("mac", std::string("00:00:00:00:00:00"))));
}

Response setMac(Bmc& bmc, const Bytes& data) {
    if (data.size() != 6) return fail(CC_LENGTH_INVALID);
    if (data[0] & 0x01) return fail(CC_INVALID_DATA);  // a group address
    json& lan = model(bmc);
    lan["mac"] = colonMac(data);
    bmc.stateChanged();
    bmc.goSilentFor(lan.value("mac_change_silent_requests", 0));
    return ok();
}

Response getNetmask(Bmc& bmc, uint8_t, uint8_t) {
    return getAddress(bmc, "netmask");
}

Response setNetmask(Bmc& bmc, const Bytes& data) {
    if (data.size() == 4 && !isContiguousMask(data)) return fail(CC_INVALID_DATA);
    return setAddress(bmc, data, "netmask");
}

Response getArpControl(Bmc& bmc, uint8_t, uint8_t) {
    return ok({static_cast<uint8_t>(model(bmc).value("arp_control", 0x02))});
}

// Bit 0 gratuitous ARP, bit 1 ARP replies; the rest is reserved.
Response setArpControl(Bmc& bmc, const Bytes& data) {
    return setOneByte(bmc, data, "arp_control", 0x03);
}

Response getGateway(Bmc& bmc, uint8_t, uint8_t) {
    return getAddress(bmc, "gateway");
}
Response setGateway(Bmc& bmc, const Bytes& data) {
    return setAddress(bmc, data, "gateway");
}

// ID low byte, then ID bits 11-8 and the enable bit 7.
Response getVlan(Bmc& bmc, uint8_t, uint8_t) {
    json vlan = model(bmc).value("vlan", json::object());
    unsigned int id = vlan.value("id", 0u) & 0x0FFF;
    uint8_t high = static_cast<uint8_t>(id >> 8);
    if (vlan.value("enabled", false)) high |= 0x80;
    return ok({static_cast<uint8_t>(id & 0xFF), high});
}

Response setVlan(Bmc& bmc, const Bytes& data) {
    if (data.size() != 2) return fail(CC_LENGTH_INVALID);
    if (data[1] & 0x70) return fail(CC_INVALID_DATA);  // reserved bits
    model(bmc)["vlan"] = {{"enabled", (data[1] & 0x80) != 0},
                          {"id", (data[1] & 0x0F) << 8 | data[0]}};
    bmc.stateChanged();
    return ok();
}

Response getAddressProtocol(Bmc& bmc, uint8_t, uint8_t) {
    return ok({static_cast<uint8_t>(model(bmc).value("address_protocol", 0))});
}

Response setAddressProtocol(Bmc& bmc, const Bytes& data) {
    return setOneByte(bmc, data, "address_protocol", 2);
}

const ParameterRegistrar ipv4Parameters[] = {
    {0, {getSetInProgress, setSetInProgress}},
    {1, {getAuthTypeSupport, nullptr}},  // read-only
    {3, {getIp, setIp}},
    {4, {getIpSource, setIpSource}},
    {5, {getMac, setMac}},
    {6, {getNetmask, setNetmask}},
    {10, {getArpControl, setArpControl}},
    {12, {getGateway, setGateway}},
    {20, {getVlan, setVlan}},
    {51, {getAddressProtocol, setAddressProtocol}},
};

// The parameter `selector` as this BMC offers it; null when it answers 0x80.
const Parameter* findParameter(Bmc& bmc, uint8_t selector) {
    json& lan = model(bmc);
    if (lan.contains("unsupported")) {
        for (const json& number : lan["unsupported"])
            if (number.is_number_integer() && number.get<int>() == selector) return nullptr;
    }
    auto it = parameters().find(selector);
    return it == parameters().end() ? nullptr : &it->second;
}

}  // namespace

void registerParameter(uint8_t selector, Parameter parameter) {
    parameters()[selector] = std::move(parameter);
}

json& model(Bmc& bmc) { return area(bmc, "lan"); }

}  // namespace bmcsim::lan

using namespace bmcsim;

// Channel (bit 7: revision only), parameter, set selector, block selector.
BMCSIM_HANDLER(getLanConfigurationParameters, lan::NETFN_TRANSPORT, 0x02) {
    if (req.data.size() != 4) return fail(lan::CC_LENGTH_INVALID);
    if ((req.data[0] & 0x70) != 0 || (req.data[0] & 0x0F) != lan::LAN_CHANNEL)
        return fail(lan::CC_INVALID_DATA);
    const lan::Parameter* parameter = lan::findParameter(bmc, req.data[1]);
    if (parameter == nullptr) return fail(lan::CC_PARAMETER_NOT_SUPPORTED);
    if (req.data[0] & 0x80) return ok({lan::PARAMETER_REVISION});
    Response rsp = parameter->get(bmc, req.data[2], req.data[3]);
    if (rsp.cc == 0 && !rsp.silent) rsp.data.insert(rsp.data.begin(), lan::PARAMETER_REVISION);
    return rsp;
}

// Channel, parameter, parameter data.
BMCSIM_HANDLER(setLanConfigurationParameters, lan::NETFN_TRANSPORT, 0x01) {
    if (req.data.size() < 2) return fail(lan::CC_LENGTH_INVALID);
    if ((req.data[0] & 0xF0) != 0 || (req.data[0] & 0x0F) != lan::LAN_CHANNEL)
        return fail(lan::CC_INVALID_DATA);
    const lan::Parameter* parameter = lan::findParameter(bmc, req.data[1]);
    if (parameter == nullptr) return fail(lan::CC_PARAMETER_NOT_SUPPORTED);
    if (!parameter->set) return fail(lan::CC_READ_ONLY);
    return parameter->set(bmc, Bytes(req.data.begin() + 2, req.data.end()));
}
