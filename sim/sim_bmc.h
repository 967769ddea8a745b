// bmcsim: the simulated BMC. Handlers for one IPMI command each register themselves with
// BMCSIM_HANDLER; the server, the VM protocol, faults and the request log live in bmcsim.cpp.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace bmcsim {

using Bytes = std::vector<uint8_t>;

struct Request {
    uint8_t netfn = 0;  // 6-bit network function
    uint8_t lun = 0;
    uint8_t cmd = 0;
    Bytes data;
};

struct Response {
    uint8_t cc = 0;   // completion code
    Bytes data;       // bytes after the completion code
    bool silent = false;  // answer nothing (a BMC that is not there)
};

class Bmc {
public:
    // The whole model: the scenario document, changed in place by handlers.
    nlohmann::json& state() { return state_; }
    // Persist the state (when a state file was given). Call after every change.
    void stateChanged();
    // The BMC restarts: it answers nothing for the next `requests` requests.
    void goSilentFor(int requests) { silentRequests_ = requests; }
    // Raise or clear the attention flag towards the host (message waiting).
    void setAttention(bool on);
    bool attention() const { return attention_; }

    // The receive message queue that Get Message empties (bridged answers). Queueing raises
    // attention; taking the last message clears it.
    void queueMessage(Bytes message);
    bool takeMessage(Bytes& message);
    bool messageWaiting() const { return !messages_.empty(); }

    // Used by the server.
    nlohmann::json state_;
    std::string stateFile_;
    int silentRequests_ = 0;
    std::function<void(bool)> attentionSink_;
    bool attention_ = false;
    std::deque<Bytes> messages_;
};

using Handler = std::function<Response(Bmc&, const Request&)>;

void registerHandler(uint8_t netfn, uint8_t cmd, Handler handler);
const Handler* findHandler(uint8_t netfn, uint8_t cmd);

struct Registrar {
    Registrar(uint8_t netfn, uint8_t cmd, Handler handler) {
        registerHandler(netfn, cmd, std::move(handler));
    }
};

// Helpers for handlers.
// Completion codes the models answer with (IPMI 2.0 table 5-2).
namespace cc {
constexpr uint8_t CC_PARAMETER_NOT_SUPPORTED = 0x80;  // also "queue empty" for Get Message
constexpr uint8_t CC_QUEUE_EMPTY = 0x80;
constexpr uint8_t CC_READ_ONLY = 0x82;
constexpr uint8_t CC_NAK_ON_WRITE = 0x83;
constexpr uint8_t CC_INVALID_COMMAND = 0xC1;
constexpr uint8_t CC_LENGTH_INVALID = 0xC7;
constexpr uint8_t CC_INVALID_DATA = 0xCC;
constexpr uint8_t CC_NOT_IN_PRESENT_STATE = 0xD5;
}  // namespace cc

// The object that holds one area's model in the state document (created when missing).
inline nlohmann::json& area(Bmc& bmc, const char* key) {
    nlohmann::json& node = bmc.state()[key];
    if (!node.is_object()) node = nlohmann::json::object();
    return node;
}

inline Response ok(Bytes data = {}) { return Response{0x00, std::move(data), false}; }
inline Response fail(uint8_t cc) { return Response{cc, {}, false}; }
// "01 02 ff" or "0x01 0x02" -> bytes (scenario files write bytes as hex strings).
// Throws std::invalid_argument on anything else.
Bytes parseHex(const std::string& text);
std::string toHex(const Bytes& bytes);
// The hex string `key` of `object` as bytes; `fallback` when the key is missing.
Bytes hexField(const nlohmann::json& object, const char* key, Bytes fallback = {});

// Rules in scenario lists ("responses", "faults", a controller's table) match a request by
// optional "netfn", "cmd" and "data_prefix" (hex).
bool ruleMatches(const nlohmann::json& rule, const Request& req);
// The first canned answer of `list` matching `req`: {"cc":.., "data":"..", "silent":bool}.
std::optional<Response> cannedResponse(const nlohmann::json& list, const Request& req);

// Controllers behind the BMC on IPMB (the bridge of Send Message). A controller is an object
// under state()["device"]["ipmb"] keyed by its slave address in hex ("2C"), with optional
// "channel" (default 0), "responses" (canned, consulted first), "model" (selects handlers
// registered with BMCSIM_IPMB_HANDLER) and "silent": true (it never answers).
// Handlers get the controller's object to keep their model in.
using IpmbHandler = std::function<Response(Bmc&, nlohmann::json& controller, const Request&)>;
void registerIpmbHandler(const std::string& model, uint8_t netfn, uint8_t cmd, IpmbHandler handler);
const IpmbHandler* findIpmbHandler(const std::string& model, uint8_t netfn, uint8_t cmd);

struct IpmbRegistrar {
    IpmbRegistrar(const char* model, uint8_t netfn, uint8_t cmd, IpmbHandler handler) {
        registerIpmbHandler(model, netfn, cmd, std::move(handler));
    }
};

}  // namespace bmcsim

#define BMCSIM_HANDLER(name, netfn, cmd)                                            \
    static bmcsim::Response name(bmcsim::Bmc& bmc, const bmcsim::Request& req);     \
    static const bmcsim::Registrar name##_registrar((netfn), (cmd), name);          \
    static bmcsim::Response name([[maybe_unused]] bmcsim::Bmc& bmc,                 \
                                 [[maybe_unused]] const bmcsim::Request& req)

// A command of a controller model behind the bridge, e.g.
// BMCSIM_IPMB_HANDLER(meGetDeviceId, "me", 0x06, 0x01) { return bmcsim::ok(...); }
#define BMCSIM_IPMB_HANDLER(name, model, netfn, cmd)                                          \
    static bmcsim::Response name(bmcsim::Bmc& bmc, nlohmann::json& mc,                       \
                                 const bmcsim::Request& req);                                \
    static const bmcsim::IpmbRegistrar name##_registrar((model), (netfn), (cmd), name);      \
    static bmcsim::Response name([[maybe_unused]] bmcsim::Bmc& bmc,                          \
                                 [[maybe_unused]] nlohmann::json& mc,                        \
                                 [[maybe_unused]] const bmcsim::Request& req)
