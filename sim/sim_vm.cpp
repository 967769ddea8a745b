// VM protocol codec.
#include "sim_vm.h"

namespace vm {

namespace {

// The three bytes that would otherwise read as a frame end or an escape in the stream.
bool special(uint8_t byte) {
    return byte == MSG_END || byte == CMD_END || byte == ESCAPE;
}

// A special byte goes out as ESCAPE followed by the byte with bit 0x10 set, so 0xA0 becomes AA B0
// and 0xAA becomes AA BA; Decoder::feed clears that bit again.
void putEscaped(Bytes& out, uint8_t byte) {
    if (special(byte)) {
        out.push_back(ESCAPE);
        out.push_back(static_cast<uint8_t>(byte | 0x10));
    } else {
        out.push_back(byte);
    }
}

}  // namespace

uint8_t checksum(const uint8_t* bytes, size_t length) {
    unsigned sum = 0;
    for (size_t i = 0; i < length; ++i) sum += bytes[i];
    // Two's complement of the low byte of the sum: for 20 18 01 the sum is 0x39 and the checksum
    // 0xC7, so all four bytes add to 0x100, zero mod 256.
    return static_cast<uint8_t>((0x100 - (sum & 0xFF)) & 0xFF);
}

Bytes encodeMessage(const Bytes& body, bool badChecksum) {
    Bytes out;
    out.reserve(body.size() * 2 + 3);
    for (uint8_t byte : body) putEscaped(out, byte);
    uint8_t sum = checksum(body);
    if (badChecksum) sum = static_cast<uint8_t>(sum + 1);
    // The checksum is taken over the unescaped body but is escaped itself, since it can equal a
    // special byte.
    putEscaped(out, sum);
    out.push_back(MSG_END);
    return out;
}

Bytes encodeControl(const Bytes& command) {
    Bytes out;
    for (uint8_t byte : command) putEscaped(out, byte);
    out.push_back(CMD_END);
    return out;
}

void Decoder::feed(const uint8_t* bytes, size_t length) {
    // Ready frames are discarded only once every one has been taken, so frames not yet read
    // survive later feeds.
    if (readyPos_ == ready_.size()) {
        ready_.clear();
        readyPos_ = 0;
    }
    for (size_t i = 0; i < length; ++i) {
        uint8_t byte = bytes[i];
        if (byte == MSG_END || byte == CMD_END) {
            // A frame cut by an unfinished escape is garbage; drop it.
            if (!escaped_ && !current_.empty())
                ready_.push_back(Frame{byte == CMD_END, std::move(current_)});
            current_.clear();
            escaped_ = false;
        } else if (byte == ESCAPE) {
            escaped_ = true;
        } else if (escaped_) {
            current_.push_back(static_cast<uint8_t>(byte & ~0x10));
            escaped_ = false;
        } else {
            current_.push_back(byte);
        }
        // Nothing legitimate is this long; a stream without terminators is not grown forever.
        if (current_.size() > 4096) current_.clear();
    }
}

bool Decoder::next(Frame& frame) {
    if (readyPos_ >= ready_.size()) return false;
    frame = std::move(ready_[readyPos_++]);
    return true;
}

}  // namespace vm
