// The real platform layer over Linux system calls.
#include "platform.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/select.h>
#include <sys/time.h>
#include <unistd.h>
#if defined(__i386__) || defined(__x86_64__)
#include <sys/io.h>
#endif
#include <cstring>

namespace platform {

int openDevice(const char* path) { return open(path, O_RDWR); }

int deviceIoctl(int fd, unsigned long request, void* arg) { return ioctl(fd, request, arg); }

// Waits with no timeout for fd to become readable and returns select's count, a negative value on
// error (a signal interrupting the wait included), or 0 when fd is not in the returned set.
int waitReadable(int fd) {
    fd_set readSet;
    FD_ZERO(&readSet);
    FD_SET(fd, &readSet);
    int ready = select(fd + 1, &readSet, nullptr, nullptr, nullptr);
    if (ready <= 0) return ready;
    return FD_ISSET(fd, &readSet) ? ready : 0;
}

void closeDevice(int fd) { close(fd); }

#if defined(__i386__) || defined(__x86_64__)
// Level 3 opens every I/O port to the process; it needs root and returns 0 or -1, so it must
// succeed before any portIn or portOut.
int raiseIoPrivilege() { return iopl(3); }
unsigned char portIn(unsigned short port) { return inb(port); }
void portOut(unsigned char value, unsigned short port) { outb(value, port); }
#else
// Off x86 there are no port instructions: raising the privilege always fails, every read gives
// 0xFF and writes do nothing.
int raiseIoPrivilege() { return -1; }
unsigned char portIn(unsigned short) { return 0xFF; }
void portOut(unsigned char, unsigned short) {}
#endif

// The timer interval stays zero, so the alarm fires at most once; seconds of 0 disarms a pending
// alarm, which is how init_timer_0S cancels one.
void armAlarm(void (*handler)(int), long seconds) {
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = handler;
    sigaction(SIGALRM, &action, nullptr);
    struct itimerval timer;
    std::memset(&timer, 0, sizeof(timer));
    timer.it_value.tv_sec = seconds;
    setitimer(ITIMER_REAL, &timer, nullptr);
}

void sleepMicroseconds(unsigned int us) { usleep(us); }
void sleepSeconds(unsigned int s) { sleep(s); }
// The real user id, not the effective one, so a setuid launch by a normal user still reads as
// non-root.
unsigned int realUserId() { return getuid(); }

}  // namespace platform
