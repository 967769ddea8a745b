// A fake KCS BMC: the BMC side of the KCS interface at register level, so the transport can
// be driven through every phase, and made to stall, leave the expected state or over-talk.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fake_platform.h"

namespace fake {

using Bytes = std::vector<uint8_t>;

class KcsBmc {
   public:
    KcsBmc(unsigned short dataPort, unsigned short statusPort);

    // Request frame (netFn/LUN, command, data) in, response frame out. The default answers
    // with netFn+1, the command and completion code 0xC1.
    std::function<Bytes(const Bytes&)> responder;

    // Status reads for which a written byte stays in the input buffer before the BMC takes
    // it (IBF set).
    int ibfPolls = 1;
    // Host writes are numbered from 0 (commands and data alike).
    int stallIbfAtWrite = -1;    // this write is never taken: IBF stays set
    int wrongStateAtWrite = -1;  // after taking this write the BMC shows `wrongState`
    unsigned char wrongState = 0xC0;
    bool stallResponse = false;    // takes the request, enters READ and never offers a byte
    bool endlessResponse = false;  // the response never ends

    // What the BMC saw: complete requests, and every register access except status reads
    // ("C61" command written, "D18" data written, "R1C" data read).
    std::vector<Bytes> requests;
    std::vector<std::string> ops;
    // The last `last` ops joined by spaces ("..." first when some were left out).
    std::string opsText(size_t last = SIZE_MAX) const;

    unsigned char state() const { return status_ & 0xC0; }
    bool owns(unsigned short port) const { return port == dataPort_ || port == statusPort_; }
    unsigned char in(unsigned short port);
    void out(unsigned char value, unsigned short port);

   private:
    void take();  // the BMC consumes the byte in its input buffer
    void offer(unsigned char byte);
    void setState(unsigned char state) { status_ = (status_ & 0x3F) | state; }
    void toError(unsigned char code);
    void nextResponseByte();

    unsigned short dataPort_, statusPort_;
    unsigned char status_ = 0;
    unsigned char dataOut_ = 0;
    unsigned char input_ = 0;
    bool inputIsCommand_ = false;
    int pendingPolls_ = 0;
    int writes_ = 0;
    int currentWrite_ = -1;
    unsigned char errorStatus_ = 0;
    bool stalled_ = false;
    bool writeEnd_ = false;
    bool aborting_ = false;
    bool reportingStatus_ = false;
    Bytes request_;
    Bytes response_;
    size_t sent_ = 0;
};

// The I/O port space: BMCs at their port pairs; other ports read 0xFF and ignore writes.
class KcsBus : public Ports {
   public:
    std::vector<KcsBmc*> bmcs;
    std::vector<std::string> touched;  // "in CAC", "out CA8", ... for ports with nothing behind
    unsigned char in(unsigned short port) override;
    void out(unsigned char value, unsigned short port) override;
};

}  // namespace fake
