// Device-driver transport: the kernel's IPMI character device.
#pragma once

#include <cstdint>

#include "tolvan_types.h"

struct ipmi_intf;

// One request as the driver transport takes it.
struct ipmi_rq {
    struct {
        uint8_t netfn : 6;
        uint8_t lun : 2;
        uint8_t cmd;
        uint8_t target_cmd;  // not used
        uint16_t data_len;
        uint8_t* data;
    } msg;
};

// One response; a single static record is reused by every call.
struct ipmi_rs {
    uint8_t ccode;
    uint8_t data[1024];
    int data_len;
    struct {
        uint8_t netfn;
        uint8_t cmd;
        uint8_t seq;
        uint8_t lun;
    } msg;  // left 0 by this transport
};

// The interface record; one instance, ipmi_open_intf, serves the process.
struct ipmi_intf {
    char name[16];
    char desc[128];
    int fd;
    int opened;
    int noanswer;
    uint32_t my_addr;
    uint32_t target_addr;
    uint8_t target_channel;
    uint8_t devnum;
    int (*open)(struct ipmi_intf* intf);
    void (*close)(struct ipmi_intf* intf);
    struct ipmi_rs* (*sendrecv)(struct ipmi_intf* intf, struct ipmi_rq* req);
};

extern struct ipmi_intf ipmi_open_intf;

int ipmi_openipmi_open(struct ipmi_intf* intf);
struct ipmi_rs* ipmi_openipmi_send_cmd(struct ipmi_intf* intf, struct ipmi_rq* req);
void ipmi_openipmi_close(struct ipmi_intf* intf);
