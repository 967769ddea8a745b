// The VM protocol byte stream between a host side (QEMU's ipmi-bmc-extern, the device shim)
// and a BMC side: escaping, checksums and the split into messages and control commands.
// Shared by bmcsim and the shim, so it depends on nothing but the standard library.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vm {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t MSG_END = 0xA0;
constexpr uint8_t CMD_END = 0xA1;
constexpr uint8_t ESCAPE = 0xAA;

// Control commands.
constexpr uint8_t CMD_NOATTN = 0x00;
constexpr uint8_t CMD_ATTN = 0x01;
constexpr uint8_t CMD_ATTN_IRQ = 0x02;
constexpr uint8_t CMD_CAPABILITIES = 0x08;
constexpr uint8_t CMD_VERSION = 0xFF;
constexpr uint8_t PROTOCOL_VERSION = 0x01;
constexpr uint8_t CAP_ATTN = 0x10;

// The byte that makes the sum of `bytes` zero mod 256.
uint8_t checksum(const uint8_t* bytes, size_t length);
inline uint8_t checksum(const Bytes& bytes) {
    return checksum(bytes.data(), bytes.size());
}

// A message: `body` (sequence, netFn/LUN, command, ...) plus its checksum, escaped, ended.
// `badChecksum` sends a checksum that is off by one (a garbled frame).
Bytes encodeMessage(const Bytes& body, bool badChecksum = false);
// A control command: command byte and arguments, escaped, ended.
Bytes encodeControl(const Bytes& command);

struct Frame {
    bool control = false;  // a control command rather than a message
    Bytes bytes;           // unescaped; a message still carries its checksum as last byte
};

// Collects bytes as they arrive and yields complete frames.
class Decoder {
   public:
    void feed(const uint8_t* bytes, size_t length);
    // The next complete frame; false when none is waiting.
    bool next(Frame& frame);

   private:
    Bytes current_;
    bool escaped_ = false;
    std::vector<Frame> ready_;
    size_t readyPos_ = 0;
};

// A received message whose checksum holds (at least one byte besides the checksum).
inline bool checksumOk(const Bytes& message) {
    return message.size() >= 2 && checksum(message) == 0;
}

}  // namespace vm
