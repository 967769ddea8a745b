// LAN configuration parameters of channel 1 (Get/Set LAN Configuration Parameters). The
// IPv4 settings live in handlers_lan.cpp; other areas (IPv6 addresses, routers) register
// their parameters here, so the one handler of the two commands serves them all.
#pragma once

#include <functional>

#include "sim_bmc.h"

namespace bmcsim::lan {

struct Parameter {
    // Answers the parameter data (the handler puts the revision byte in front).
    std::function<Response(Bmc&, uint8_t setSelector, uint8_t blockSelector)> get;
    // Takes the data after channel and parameter selector; empty for a read-only parameter.
    std::function<Response(Bmc&, const Bytes& data)> set;
};

void registerParameter(uint8_t selector, Parameter parameter);

struct ParameterRegistrar {
    ParameterRegistrar(uint8_t selector, Parameter parameter) {
        registerParameter(selector, std::move(parameter));
    }
};

// The model under state()["lan"] (created when missing).
nlohmann::json& model(Bmc& bmc);

}  // namespace bmcsim::lan
