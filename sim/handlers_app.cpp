// Application commands of the BMC: identity (device ID, system GUID), the PICMG probe, the
// global enables the kernel driver sets up, and the IPMB bridge (Send Message, the receive
// message queue and its flags).
#include "sim_bmc.h"
#include "sim_vm.h"

using bmcsim::Bytes;
using nlohmann::json;

namespace {

using namespace bmcsim::cc;

constexpr uint8_t NETFN_APP = 0x06;
constexpr uint8_t NETFN_GROUP_EXT = 0x2C;


json& device(bmcsim::Bmc& bmc) { return bmcsim::area(bmc, "device"); }

// The controller at `slave` on `channel`, or null.
json* findController(bmcsim::Bmc& bmc, uint8_t channel, uint8_t slave) {
    json& dev = device(bmc);
    if (!dev.contains("ipmb") || !dev["ipmb"].is_object()) return nullptr;
    for (auto it = dev["ipmb"].begin(); it != dev["ipmb"].end(); ++it) {
        Bytes address = bmcsim::parseHex(it.key());
        if (address.size() != 1 || address[0] != slave) continue;
        if (it.value().value("channel", 0) != channel) continue;
        return &it.value();
    }
    return nullptr;
}

// What the controller answers to `req`; nothing (silent) is an empty optional.
std::optional<bmcsim::Response> controllerAnswer(bmcsim::Bmc& bmc, json& mc,
                                                 const bmcsim::Request& req) {
    if (mc.value("silent", false)) return std::nullopt;
    std::optional<bmcsim::Response> rsp;
    if (mc.contains("responses")) rsp = bmcsim::cannedResponse(mc["responses"], req);
    if (!rsp) {
        std::string model = mc.value("model", std::string());
        if (const bmcsim::IpmbHandler* handler = bmcsim::findIpmbHandler(model, req.netfn, req.cmd))
            rsp = (*handler)(bmc, mc, req);
        else
            rsp = bmcsim::fail(CC_INVALID_COMMAND);
    }
    if (rsp->silent) return std::nullopt;
    return rsp;
}

}  // namespace

BMCSIM_HANDLER(getDeviceId, NETFN_APP, 0x01) {
    Bytes id = bmcsim::hexField(device(bmc), "id");
    if (id.empty()) return bmcsim::fail(CC_INVALID_COMMAND);
    return bmcsim::ok(id);
}

BMCSIM_HANDLER(getSystemGuid, NETFN_APP, 0x37) {
    Bytes guid = bmcsim::hexField(device(bmc), "guid");
    if (guid.empty()) return bmcsim::fail(CC_INVALID_COMMAND);
    return bmcsim::ok(guid);
}

// Not a PICMG shelf controller. (Get Address Info shares 0x2C/0x01 with DCMI, so a PICMG
// shelf is modelled with canned "responses" where a test needs one.)
BMCSIM_HANDLER(getPicmgProperties, NETFN_GROUP_EXT, 0x00) {
    return bmcsim::fail(CC_INVALID_COMMAND);
}

BMCSIM_HANDLER(setBmcGlobalEnables, NETFN_APP, 0x2E) {
    if (req.data.size() != 1) return bmcsim::fail(CC_LENGTH_INVALID);
    device(bmc)["global_enables"] = req.data[0];
    bmc.stateChanged();
    return bmcsim::ok();
}

BMCSIM_HANDLER(getBmcGlobalEnables, NETFN_APP, 0x2F) {
    // Receive message queue and event message buffer enabled, no interrupts.
    return bmcsim::ok({static_cast<uint8_t>(device(bmc).value("global_enables", 0x0C))});
}

BMCSIM_HANDLER(clearMessageFlags, NETFN_APP, 0x30) {
    if (req.data.size() != 1) return bmcsim::fail(CC_LENGTH_INVALID);
    if (req.data[0] & 0x01) {
        Bytes dropped;
        while (bmc.takeMessage(dropped)) {
        }
    }
    return bmcsim::ok();
}

BMCSIM_HANDLER(getMessageFlags, NETFN_APP, 0x31) {
    return bmcsim::ok({static_cast<uint8_t>(bmc.messageWaiting() ? 0x01 : 0x00)});
}

// Channel byte, then the IPMB response as received, less its first byte (the rqSA, ours).
BMCSIM_HANDLER(getMessage, NETFN_APP, 0x33) {
    Bytes message;
    if (!bmc.takeMessage(message)) return bmcsim::fail(CC_QUEUE_EMPTY);
    return bmcsim::ok(message);
}

// Send Message: channel byte (tracking bits 7-6 ignored), then an IPMB request
// rsSA, netFn/rsLUN, checksum, rqSA, rqSeq/rqLUN, cmd, data..., checksum.
// The controller's answer goes to the receive message queue and raises attention.
BMCSIM_HANDLER(sendMessage, NETFN_APP, 0x34) {
    const Bytes& d = req.data;
    if (d.size() < 8) return bmcsim::fail(CC_LENGTH_INVALID);
    uint8_t channel = d[0] & 0x0F;
    uint8_t rsSA = d[1];
    json* mc = findController(bmc, channel, rsSA);
    if (mc == nullptr) return bmcsim::fail(CC_NAK_ON_WRITE);
    // A frame with a bad checksum is sent on the bus all the same; the controller ignores it.
    if (vm::checksum(d.data() + 1, 3) != 0 || vm::checksum(d.data() + 4, d.size() - 4) != 0)
        return bmcsim::ok();

    bmcsim::Request inner;
    inner.netfn = d[2] >> 2;
    inner.lun = d[2] & 0x03;
    uint8_t rqSA = d[4];
    uint8_t rqSeqLun = d[5];
    inner.cmd = d[6];
    inner.data.assign(d.begin() + 7, d.end() - 1);

    std::optional<bmcsim::Response> rsp = controllerAnswer(bmc, *mc, inner);
    if (!rsp) return bmcsim::ok();

    Bytes frame;
    frame.push_back(rqSA);
    frame.push_back(static_cast<uint8_t>(((inner.netfn | 1) << 2) | (rqSeqLun & 0x03)));
    frame.push_back(vm::checksum(frame.data(), 2));
    frame.push_back(rsSA);
    frame.push_back(static_cast<uint8_t>((rqSeqLun & 0xFC) | inner.lun));
    frame.push_back(inner.cmd);
    frame.push_back(rsp->cc);
    frame.insert(frame.end(), rsp->data.begin(), rsp->data.end());
    frame.push_back(vm::checksum(frame.data() + 3, frame.size() - 3));

    Bytes message;
    message.push_back(channel);
    message.insert(message.end(), frame.begin() + 1, frame.end());
    bmc.queueMessage(std::move(message));
    return bmcsim::ok();
}
