// A fake platform for unit tests: a scriptable IPMI device, a pluggable KCS register pair
// and a clock that advances only when the code sleeps (so a one-second alarm costs nothing).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fake {

// The IPMI character device. The default refuses every path (no device present).
struct Device {
    virtual ~Device() = default;
    virtual int open(const char* path) { (void)path; return -1; }
    virtual int ioctl(int fd, unsigned long request, void* arg) = 0;
    virtual int waitReadable(int fd) { (void)fd; return 1; }
    virtual void close(int fd) { (void)fd; }
};

// The KCS data and status/command ports.
struct Ports {
    virtual ~Ports() = default;
    virtual unsigned char in(unsigned short port) = 0;
    virtual void out(unsigned char value, unsigned short port) = 0;
};

struct Platform {
    Device* device = nullptr;      // null: no device present
    Ports* ports = nullptr;        // null: reading a port returns 0xFF (nothing there)
    int ioplResult = 0;            // 0 granted, -1 refused
    unsigned int uid = 0;
    uint64_t clockMicroseconds = 0;
    std::vector<unsigned int> sleptSeconds;  // every sleepSeconds call
    std::vector<std::string> calls;          // "iopl", "open /dev/ipmi0", ...
    // The armed alarm.
    void (*alarmHandler)(int) = nullptr;
    uint64_t alarmDeadline = 0;    // 0: disarmed
};

// The platform the code under test sees; reset() restores the defaults.
extern Platform state;
void reset();
void advanceClock(uint64_t microseconds);

}  // namespace fake
