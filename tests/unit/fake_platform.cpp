/*
 * Implements the platform layer over the shared fake::state, so unit tests can script device, port
 * and privilege answers and then read back what the code asked for. Device calls go to
 * state.device and return -1 when no device is set. Port reads cost one simulated microsecond and
 * return 0xFF when no ports are set. Sleeps only move the fake clock, and advanceClock fires the
 * armed alarm handler once the clock reaches its deadline, disarming it first.
 */
#include "fake_platform.h"

#include <csignal>

#include "platform.h"

namespace fake {

Platform state;

// Assigning a default-constructed Platform clears the recorded calls and sleeps, disarms the alarm
// and nulls the device and ports pointers without deleting what they point to.
void reset() { state = Platform{}; }

void advanceClock(uint64_t microseconds) {
    state.clockMicroseconds += microseconds;
    // The deadline is cleared before the handler runs, so a handler that re-arms the alarm keeps
    // its new deadline.
    if (state.alarmDeadline != 0 && state.clockMicroseconds >= state.alarmDeadline) {
        state.alarmDeadline = 0;
        if (state.alarmHandler != nullptr) state.alarmHandler(SIGALRM);
    }
}

}  // namespace fake

namespace platform {

int openDevice(const char* path) {
    fake::state.calls.push_back(std::string("open ") + path);
    return fake::state.device != nullptr ? fake::state.device->open(path) : -1;
}

int deviceIoctl(int fd, unsigned long request, void* arg) {
    return fake::state.device != nullptr ? fake::state.device->ioctl(fd, request, arg) : -1;
}

int waitReadable(int fd) {
    return fake::state.device != nullptr ? fake::state.device->waitReadable(fd) : -1;
}

void closeDevice(int fd) {
    if (fake::state.device != nullptr) fake::state.device->close(fd);
}

int raiseIoPrivilege() {
    fake::state.calls.push_back("iopl");
    return fake::state.ioplResult;
}

unsigned char portIn(unsigned short port) {
    // Each read moves the clock by one microsecond, so a polling loop that never sleeps still
    // reaches an armed deadline.
    fake::advanceClock(1);
    return fake::state.ports != nullptr ? fake::state.ports->in(port) : 0xFF;
}

void portOut(unsigned char value, unsigned short port) {
    if (fake::state.ports != nullptr) fake::state.ports->out(value, port);
}

void armAlarm(void (*handler)(int), long seconds) {
    fake::state.alarmHandler = handler;
    // Example: armed at clock 500 for 2 seconds gives deadline 2000500; zero or negative seconds
    // disarms.
    fake::state.alarmDeadline =
        seconds > 0 ? fake::state.clockMicroseconds + static_cast<uint64_t>(seconds) * 1000000 : 0;
}

void sleepMicroseconds(unsigned int us) { fake::advanceClock(us); }

void sleepSeconds(unsigned int s) {
    fake::state.sleptSeconds.push_back(s);
    fake::advanceClock(static_cast<uint64_t>(s) * 1000000);
}

unsigned int realUserId() { return fake::state.uid; }

}  // namespace platform
