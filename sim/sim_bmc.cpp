// The BMC model's shared parts: handler registries, the message queue and attention flag,
// state persistence and the hex helpers handlers use.
#include "sim_bmc.h"

#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>
#include <tuple>

namespace bmcsim {

namespace {

// Function-local statics: handlers register during static initialisation of other files.
std::map<std::pair<uint8_t, uint8_t>, Handler>& handlers() {
    // Keyed by (netfn, cmd); a std::map keeps pointers to its entries valid while later handlers
    // are inserted.
    static std::map<std::pair<uint8_t, uint8_t>, Handler> table;
    return table;
}

// The extra string key lets the same netfn and cmd have a separate handler for each model name.
std::map<std::tuple<std::string, uint8_t, uint8_t>, IpmbHandler>& ipmbHandlers() {
    static std::map<std::tuple<std::string, uint8_t, uint8_t>, IpmbHandler> table;
    return table;
}

// A number in a rule: JSON number or a hex string ("0x30", "30").
long ruleNumber(const nlohmann::json& value) {
    // A string is always read as base 16, so "30" and "0x30" both give 48; only a JSON number is
    // decimal.
    if (value.is_number_integer()) return value.get<long>();
    if (value.is_string()) return std::stol(value.get<std::string>(), nullptr, 16);
    throw std::invalid_argument("rule value is neither a number nor a hex string: " + value.dump());
}

}  // namespace

void registerHandler(uint8_t netfn, uint8_t cmd, Handler handler) {
    auto key = std::make_pair(netfn, cmd);
    // A second handler for the same pair aborts the process instead of replacing the first, so a
    // clash between files shows at startup.
    if (handlers().count(key)) {
        std::fprintf(stderr, "bmcsim: two handlers for netfn %02X cmd %02X\n", netfn, cmd);
        std::abort();
    }
    handlers()[key] = std::move(handler);
}

// Returns null when nothing is registered; the caller decides how to answer an unknown command.
const Handler* findHandler(uint8_t netfn, uint8_t cmd) {
    auto it = handlers().find(std::make_pair(netfn, cmd));
    return it == handlers().end() ? nullptr : &it->second;
}

void registerIpmbHandler(const std::string& model, uint8_t netfn, uint8_t cmd,
                         IpmbHandler handler) {
    auto key = std::make_tuple(model, netfn, cmd);
    if (ipmbHandlers().count(key)) {
        std::fprintf(stderr, "bmcsim: two %s handlers for netfn %02X cmd %02X\n", model.c_str(),
                     netfn, cmd);
        std::abort();
    }
    ipmbHandlers()[key] = std::move(handler);
}

const IpmbHandler* findIpmbHandler(const std::string& model, uint8_t netfn, uint8_t cmd) {
    auto it = ipmbHandlers().find(std::make_tuple(model, netfn, cmd));
    return it == ipmbHandlers().end() ? nullptr : &it->second;
}

void Bmc::stateChanged() {
    // With no state file, changes stay in memory only.
    if (stateFile_.empty()) return;
    // Write beside and rename, so a reader never sees half a file.
    std::string temp = stateFile_ + ".tmp";
    {
        // The inner scope closes the stream before the rename, so the whole text is on disk first.
        std::ofstream out(temp, std::ios::trunc);
        out << state_.dump(2) << '\n';
        // On a failed write the rename is skipped, leaving the previous state file as it was.
        if (!out) {
            std::fprintf(stderr, "bmcsim: cannot write %s\n", temp.c_str());
            return;
        }
    }
    std::rename(temp.c_str(), stateFile_.c_str());
}

void Bmc::setAttention(bool on) {
    // The sink is told on every call, even when the flag does not change.
    attention_ = on;
    if (attentionSink_) attentionSink_(on);
}

void Bmc::queueMessage(Bytes message) {
    messages_.push_back(std::move(message));
    setAttention(true);
}

bool Bmc::takeMessage(Bytes& message) {
    if (messages_.empty()) return false;
    message = std::move(messages_.front());
    messages_.pop_front();
    // Attention stays raised while any message remains and drops only once the queue is empty.
    if (messages_.empty()) setAttention(false);
    return true;
}

// Whitespace, commas and colons separate tokens, and each token may carry a 0x prefix. An
// odd-length token gets a leading zero, so "0x123, ab" gives 01 23 AB.
Bytes parseHex(const std::string& text) {
    Bytes out;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (std::isspace(c) || c == ',' || c == ':') {
            ++i;
            continue;
        }
        size_t end = i;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) &&
               text[end] != ',' && text[end] != ':')
            ++end;
        std::string token = text.substr(i, end - i);
        i = end;
        if (token.size() > 2 && token[0] == '0' && (token[1] == 'x' || token[1] == 'X'))
            token = token.substr(2);
        if (token.size() % 2 == 1) token = "0" + token;
        for (size_t k = 0; k < token.size(); k += 2) {
            if (!std::isxdigit(static_cast<unsigned char>(token[k])) ||
                !std::isxdigit(static_cast<unsigned char>(token[k + 1])))
                throw std::invalid_argument("not a hex byte string: \"" + text + "\"");
            // Both characters were checked as hex digits just above, so this conversion cannot
            // fail.
            out.push_back(static_cast<uint8_t>(std::stoul(token.substr(k, 2), nullptr, 16)));
        }
    }
    return out;
}

// Writes upper-case bytes separated by single spaces, so {0x5E, 0x2B} gives "5E 2B" and no bytes
// give an empty string. The 4-byte buffer holds " XX" and its terminator.
std::string toHex(const Bytes& bytes) {
    std::string out;
    char buf[4];
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::snprintf(buf, sizeof(buf), i == 0 ? "%02X" : " %02X", bytes[i]);
        out += buf;
    }
    return out;
}

Bytes hexField(const nlohmann::json& object, const char* key, Bytes fallback) {
    // A missing key, a null value or a non-object all give the fallback. A value that is present
    // but not a string makes get<std::string>() throw.
    if (!object.is_object() || !object.contains(key)) return fallback;
    const nlohmann::json& value = object.at(key);
    if (value.is_null()) return fallback;
    return parseHex(value.get<std::string>());
}

bool ruleMatches(const nlohmann::json& rule, const Request& req) {
    // An absent netfn or cmd matches any request, so a rule with no fields matches everything.
    if (rule.contains("netfn") && ruleNumber(rule.at("netfn")) != req.netfn) return false;
    if (rule.contains("cmd") && ruleNumber(rule.at("cmd")) != req.cmd) return false;
    Bytes prefix = hexField(rule, "data_prefix");
    // A data prefix longer than the request data never matches.
    if (prefix.size() > req.data.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (prefix[i] != req.data[i]) return false;
    return true;
}

std::optional<Response> cannedResponse(const nlohmann::json& list, const Request& req) {
    if (!list.is_array()) return std::nullopt;
    // The first matching rule wins, so the order of the list decides between overlapping rules.
    for (const nlohmann::json& rule : list) {
        if (!ruleMatches(rule, req)) continue;
        Response rsp;
        // With no "cc" the answer succeeds; a given value keeps only its low 8 bits.
        rsp.cc = rule.contains("cc") ? static_cast<uint8_t>(ruleNumber(rule.at("cc"))) : 0;
        rsp.data = hexField(rule, "data");
        rsp.silent = rule.value("silent", false);
        return rsp;
    }
    return std::nullopt;
}

}  // namespace bmcsim
