// The platform layer: the only place with system calls on the way to the BMC.
// src/platform_linux.cpp is linked into the product; unit tests link fakes.
#pragma once

namespace platform {

// IPMI character device.
int openDevice(const char* path);                    // O_RDWR; descriptor or -1
int deviceIoctl(int fd, unsigned long request, void* arg);  // result of ioctl(2); errno kept
int waitReadable(int fd);                            // select(2) without time-out: >0 readable
void closeDevice(int fd);

// KCS I/O ports.
int raiseIoPrivilege();                              // iopl(3): 0 or -1
unsigned char portIn(unsigned short port);
void portOut(unsigned char value, unsigned short port);

// The one-shot real-time alarm of the KCS waits: `handler` runs on SIGALRM.
void armAlarm(void (*handler)(int), long seconds);   // seconds 0 disarms

void sleepMicroseconds(unsigned int us);
void sleepSeconds(unsigned int s);
unsigned int realUserId();

}  // namespace platform
