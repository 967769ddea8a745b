/*
 * Acts as the BMC side of a KCS interface for tests. A byte the host writes through out() sets IBF
 * and is consumed by take(), either at once or after ibfPolls status reads. take() runs the write,
 * end, read and abort phases: it collects the request, calls responder and offers response bytes
 * through OBF for the host to read. KcsBus sends each port access to the BMC that owns the port
 * and logs accesses that no BMC handles. The stall and wrong-state settings make chosen host
 * writes misbehave.
 */
#include "fake_kcs_bmc.h"

#include <cstdio>

namespace fake {

namespace {

// Status register: OBF and IBF are the low bits, and the state sits in the top two bits, as
// state() and setState() mask them.
constexpr unsigned char OBF = 0x01;
constexpr unsigned char IBF = 0x02;
constexpr unsigned char IDLE = 0x00;
constexpr unsigned char READ = 0x40;
constexpr unsigned char WRITE = 0x80;
constexpr unsigned char ERROR = 0xC0;

// Control codes written to the status port.
constexpr unsigned char CMD_GET_STATUS_ABORT = 0x60;
constexpr unsigned char CMD_WRITE_START = 0x61;
constexpr unsigned char CMD_WRITE_END = 0x62;
constexpr unsigned char CMD_READ = 0x68;

// Error status codes the BMC reports after an abort.
constexpr unsigned char STATUS_ABORTED = 0x01;
constexpr unsigned char STATUS_ILLEGAL_CONTROL_CODE = 0x02;

std::string hexOp(char kind, unsigned char value) {
    char text[8];
    std::snprintf(text, sizeof(text), "%c%02X", kind, value);
    return text;
}

}  // namespace

KcsBmc::KcsBmc(unsigned short dataPort, unsigned short statusPort)
    : dataPort_(dataPort), statusPort_(statusPort) {
    // The netFn sits in the upper six bits of byte 0, so it is raised by one and the LUN bits are
    // kept. Example: 0x18 (netFn 6, LUN 0) becomes 0x1C. A one-byte request answers with command
    // 0.
    responder = [](const Bytes& request) {
        return Bytes{static_cast<uint8_t>((((request[0] >> 2) + 1) << 2) | (request[0] & 3)),
                     request.size() > 1 ? request[1] : uint8_t{0}, 0xC1};
    };
}

// Example: with five ops and last = 2, the text is "... op3 op4". "..." makes the text non-empty,
// so a space follows it.
std::string KcsBmc::opsText(size_t last) const {
    size_t from = ops.size() > last ? ops.size() - last : 0;
    std::string text = from > 0 ? "..." : "";
    for (size_t i = from; i < ops.size(); ++i) text += (text.empty() ? "" : " ") + ops[i];
    return text;
}

// A data read clears OBF and is logged. A status read is not logged, but while IBF is set it
// counts down pendingPolls_ and then takes the byte, so the host's polling drives the BMC. A
// stalled write is never taken.
unsigned char KcsBmc::in(unsigned short port) {
    if (port == dataPort_) {
        status_ &= static_cast<unsigned char>(~OBF);
        ops.push_back(hexOp('R', dataOut_));
        return dataOut_;
    }
    if ((status_ & IBF) != 0 && !stalled_) {
        if (pendingPolls_ > 0)
            --pendingPolls_;
        else
            take();
    }
    return status_;
}

void KcsBmc::out(unsigned char value, unsigned short port) {
    bool command = port == statusPort_;
    ops.push_back(hexOp(command ? 'C' : 'D', value));
    if ((status_ & IBF) != 0) return;  // the input buffer is still full: the byte is lost
    status_ |= IBF;
    input_ = value;
    inputIsCommand_ = command;
    // Only bytes the BMC accepts get a write number; a lost byte is logged in ops but not
    // numbered.
    currentWrite_ = writes_++;
    stalled_ = currentWrite_ == stallIbfAtWrite;
    pendingPolls_ = ibfPolls;
    // With ibfPolls at 0, the byte is taken inside out() itself.
    if (pendingPolls_ == 0 && !stalled_) take();
}

void KcsBmc::offer(unsigned char byte) {
    dataOut_ = byte;
    status_ |= OBF;
}

void KcsBmc::toError(unsigned char code) {
    setState(ERROR);
    errorStatus_ = code;
}

// An endless response offers a running counter and never ends, except while reporting the error
// status. Otherwise the response bytes go out one at a time, then IDLE and a dummy 0x00.
void KcsBmc::nextResponseByte() {
    if (endlessResponse && !reportingStatus_) {
        offer(static_cast<unsigned char>(sent_++ & 0xFF));
    } else if (sent_ < response_.size()) {
        offer(response_[sent_++]);
    } else {
        setState(IDLE);
        offer(0x00);  // the dummy byte that ends the transfer
    }
}

void KcsBmc::take() {
    // IBF is cleared first, so the host sees the input buffer empty whatever the byte leads to.
    status_ &= static_cast<unsigned char>(~IBF);
    if (inputIsCommand_) {
        switch (input_) {
            // An abort discards the transfer and enters WRITE without offering a byte. The next
            // data byte reads back errorStatus_.
            case CMD_GET_STATUS_ABORT:
                request_.clear();
                response_.clear();
                writeEnd_ = false;
                aborting_ = true;
                errorStatus_ = STATUS_ABORTED;
                setState(WRITE);
                break;
            case CMD_WRITE_START:
                request_.clear();
                reportingStatus_ = false;
                writeEnd_ = false;
                aborting_ = false;
                setState(WRITE);
                offer(0x00);
                break;
            case CMD_WRITE_END:
                // WRITE_END is accepted only during a write that is not an abort.
                if (state() == WRITE && !aborting_) {
                    writeEnd_ = true;
                    offer(0x00);
                } else {
                    toError(STATUS_ILLEGAL_CONTROL_CODE);
                }
                break;
            default:
                toError(STATUS_ILLEGAL_CONTROL_CODE);
        }
    } else if (aborting_) {
        // The data byte after an abort asks for the error status.
        aborting_ = false;
        reportingStatus_ = true;
        setState(READ);
        response_ = {errorStatus_};
        sent_ = 0;
        nextResponseByte();
    } else if (state() == WRITE) {
        request_.push_back(input_);
        if (writeEnd_) {
            writeEnd_ = false;
            requests.push_back(request_);
            setState(READ);
            response_ = responder(request_);
            sent_ = 0;
            // stallResponse leaves the BMC in READ with OBF clear, so the host waits forever for a
            // byte.
            if (!stallResponse) nextResponseByte();
        } else {
            offer(0x00);
        }
    } else if (state() == READ) {
        // In READ the host writes CMD_READ to acknowledge each byte; any other data byte is an
        // error.
        if (input_ == CMD_READ)
            nextResponseByte();
        else
            toError(STATUS_ILLEGAL_CONTROL_CODE);
    }
    // Applied after the byte is handled, so the wrong state replaces whatever state the byte led
    // to.
    if (currentWrite_ == wrongStateAtWrite) setState(wrongState);
}

// A port no BMC owns is logged and reads as 0xFF.
unsigned char KcsBus::in(unsigned short port) {
    for (KcsBmc* bmc : bmcs)
        if (bmc->owns(port)) return bmc->in(port);
    char text[16];
    std::snprintf(text, sizeof(text), "in %03X", port);
    touched.push_back(text);
    return 0xFF;
}

void KcsBus::out(unsigned char value, unsigned short port) {
    for (KcsBmc* bmc : bmcs)
        if (bmc->owns(port)) return bmc->out(value, port);
    char text[16];
    std::snprintf(text, sizeof(text), "out %03X", port);
    touched.push_back(text);
}

}  // namespace fake
