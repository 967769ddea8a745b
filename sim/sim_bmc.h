// bmcsim: the simulated BMC. Handlers for one IPMI command each register themselves with
// BMCSIM_HANDLER; the server, the VM protocol, faults and the request log live in bmcsim.cpp.
#pragma once

#include <cstdint>
#include <functional>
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

    // Used by the server.
    nlohmann::json state_;
    std::string stateFile_;
    int silentRequests_ = 0;
    std::function<void(bool)> attentionSink_;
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
inline Response ok(Bytes data = {}) { return Response{0x00, std::move(data), false}; }
inline Response fail(uint8_t cc) { return Response{cc, {}, false}; }
// "01 02 ff" or "0x01 0x02" -> bytes (scenario files write bytes as hex strings).
Bytes parseHex(const std::string& text);
std::string toHex(const Bytes& bytes);

}  // namespace bmcsim

#define BMCSIM_HANDLER(name, netfn, cmd)                                            \
    static bmcsim::Response name(bmcsim::Bmc& bmc, const bmcsim::Request& req);     \
    static const bmcsim::Registrar name##_registrar((netfn), (cmd), name);          \
    static bmcsim::Response name([[maybe_unused]] bmcsim::Bmc& bmc,                 \
                                 [[maybe_unused]] const bmcsim::Request& req)
