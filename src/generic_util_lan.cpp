// LAN IPv4 settings: one standard LAN configuration parameter of channel 1 per setting, the
// address text conversions and the commands that set a value, let the BMC settle and read
// it back.
#include <cstdio>
#include <cstring>

#include "cvnipmi.h"
#include "generic_util.h"
#include "generic_util_lan_table.h"
#include "tolvan.h"

// Shared with setVLan: getVLan stores the enable flag (1 or 0) and the 12-bit tag here, and
// setVLan writes back whatever vLanTag holds, so a read must come first, as bmc_SetVLan does.
int vLanStatus = 0;
int vLanTag = 0;

namespace {

constexpr BYTE CMD_SET_LAN_CONFIG = 0x01;
constexpr BYTE CMD_GET_LAN_CONFIG = 0x02;
constexpr BYTE LAN_CHANNEL = 0x01;

// Parameter selectors of the standard Get/Set LAN Configuration Parameters commands; every request
// here goes to LAN_CHANNEL.
enum LanParameter : BYTE {
    LAN_IP_ADDRESS = 3,
    LAN_IP_SOURCE = 4,
    LAN_MAC_ADDRESS = 5,
    LAN_SUBNET_MASK = 6,
    LAN_ARP_CONTROL = 10,
    LAN_GATEWAY = 12,
    LAN_VLAN_ID = 20,
    LAN_ADDRESS_PROTOCOL = 51,
};

constexpr BYTE IP_SOURCE_STATIC = 0x01;
constexpr BYTE IP_SOURCE_DHCP = 0x02;
constexpr BYTE VLAN_ENABLE = 0x80;
// Same value as VLAN_ENABLE, but this one is a completion code: the BMC answers it when a
// parameter is not supported.
constexpr BYTE CC_PARAMETER_NOT_SUPPORTED = 0x80;

// Milliseconds that waitForLanSettle sleeps after a change, before the value is read back.
constexpr unsigned int SETTLE_MS_NEWEST_BOARDS = 15000;
constexpr unsigned int SETTLE_MS = 8000;

// Reads `size` bytes of parameter data (after the revision byte). An answer holding fewer
// counts as garbled.
BYTE getLanParameter(BYTE parameter, BYTE* data, DWORD size) {
    // Channel, parameter, then set and block selectors both 0; bit 7 of the channel byte stays
    // clear so the data itself comes back, not just its revision.
    BYTE request[] = {LAN_CHANNEL, parameter, 0x00, 0x00};
    BYTE resp[IPMI_RESPONSE_DATA_MAX];
    DWORD respLength = 0;
    BYTE cc = runIpmiCmd(BMC_SLAVE_ADDR, NETFN_TRANSPORT, CMD_GET_LAN_CONFIG, request,
                         sizeof(request), resp, &respLength);
    if (cc != 0) return cc;
    // resp[0] is the parameter revision, so size + 1 bytes are needed: a one-byte parameter such
    // as the IP source needs 2.
    if (respLength < size + 1) return CC_UNSPECIFIED_ERROR;
    std::memcpy(data, resp + 1, size);
    return 0;
}

BYTE setLanParameter(BYTE parameter, const BYTE* data, int size) {
    // The buffer holds two header bytes plus MAC_RECORD_SIZE data bytes, so callers must pass a
    // size no larger than MAC_RECORD_SIZE.
    BYTE request[2 + MAC_RECORD_SIZE] = {LAN_CHANNEL, parameter};
    std::memcpy(request + 2, data, size);
    BYTE resp[IPMI_RESPONSE_DATA_MAX];
    DWORD respLength = 0;
    return runIpmiCmd(BMC_SLAVE_ADDR, NETFN_TRANSPORT, CMD_SET_LAN_CONFIG, request, size + 2, resp,
                      &respLength);
}

BYTE getIPParameter(BYTE parameter, BYTE* ip_addr) {
    BYTE record[IP_RECORD_SIZE];
    BYTE cc = getLanParameter(parameter, record, sizeof(record));
    // The text is written only on success; on failure ip_addr is left untouched.
    if (cc == 0) ip_record2ip_addr(record, ip_addr);
    return cc;
}

// The BMC applies a new network setting with a delay; the newest boards take longer.
void waitForLanSettle() {
    // 15 s on boards that isR6Platform accepts, 8 s on the rest; the caller blocks for the whole
    // time.
    cvn_sleep(isR6Platform() ? SETTLE_MS_NEWEST_BOARDS : SETTLE_MS);
}

// Any status other than 1, including 0 or a negative, reads as disable, matching setDHCPStatus and
// setGratuitousARP.
const char* enableWord(int status) {
    return status == 1 ? "enable" : "disable";
}

bool isHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Only meaningful after isHexDigit has accepted c: any other character falls to the last line and
// yields an arbitrary value.
BYTE hexValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<BYTE>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<BYTE>(c - 'a' + 10);
    return static_cast<BYTE>(c - 'A' + 10);
}

// What differs between the three address settings that refuse to change under DHCP.
struct AddressSetting {
    // Printed to stderr when DHCP is on; null only in MAC_SETTING, which never reaches setAddress.
    const char* dhcpRefusal;
    const char* formatError;
    const char* label;
    // printf format with exactly one %s, filled with the getter's text.
    const char* readBackLine;
    // set takes the packed record from ip_addr2ip_record; get fills a text buffer.
    BYTE (*set)(BYTE*);
    BYTE (*get)(BYTE*);
};

constexpr AddressSetting IP_SETTING = {
    "IP address can not be changed because DHCP option is enabled.\n",
    "Not a valid IP address format.\n",
    "IP address",
    "IP=%s\n",
    setIPMIIP,
    getIPMIIP};
constexpr AddressSetting SUBNET_MASK_SETTING = {
    "Subnet mask can not be changed because DHCP option is enabled.\n",
    "Subnet Mask format error.\n",
    "Subnet mask",
    "Subnet Mask=%s\n",
    setSubnetMask,
    getSubnetMask};
constexpr AddressSetting GATEWAY_SETTING = {
    "Gateway can not be changed because DHCP option is enabled.\n",
    "Not a valid IP address format.\n",
    "gateway address",
    "Gateway=%s\n",
    setGWIP,
    getGWIP};
// Only read through printAddress: setting a MAC has steps of its own.
constexpr AddressSetting MAC_SETTING = {
    nullptr, nullptr, "MAC address", "MAC=%s\n", nullptr, getIPMIMAC};

// Reads through setting.get into one MAC_TEXT_SIZE buffer used for every setting; on a failed read
// it prints the label with the completion code and returns EXIT_REQUEST_FAILED.
int printAddress(const AddressSetting& setting) {
    BYTE text[MAC_TEXT_SIZE];
    BYTE cc = setting.get(text);
    if (cc != 0) {
        printGetErrorMessage(setting.label, cc);
        return EXIT_REQUEST_FAILED;
    }
    std::printf(setting.readBackLine, reinterpret_cast<char*>(text));
    return EXIT_OK;
}

// Order: DHCP check, parse, set, settle, read back. An address set under DHCP is refused before
// the text is even parsed, and a failed DHCP read stops everything.
int setAddress(const AddressSetting& setting, const char* text) {
    int dhcp = 0;
    BYTE cc = getDHCPStatus(&dhcp);
    if (cc != 0) {
        printOtherErrorMessage("Failed to determine LAN source", cc);
        return EXIT_REQUEST_FAILED;
    }
    if (dhcp) {
        std::fputs(setting.dhcpRefusal, stderr);
        return EXIT_REQUEST_FAILED;
    }
    BYTE record[IP_RECORD_SIZE];
    if (ip_addr2ip_record(text, record) != 0) {
        std::fputs(setting.formatError, stderr);
        return EXIT_BAD_OPERAND;
    }
    cc = setting.set(record);
    if (cc != 0) {
        printSetErrorMessage(setting.label, cc);
        return EXIT_REQUEST_FAILED;
    }
    // Reading back before the BMC applies the change could show the old address.
    waitForLanSettle();
    return printAddress(setting);
}

}  // namespace

// ---- Text <-> record conversions

int ip_addr2ip_record(const char* ip_addr, BYTE* ip_record) {
    // This first pass rejects signs, blanks, hex letters and every other character, so only digits
    // and dots reach the parsing loop.
    for (const char* p = ip_addr; *p != '\0'; ++p) {
        if ((*p < '0' || *p > '9') && *p != '.') return 1;
    }
    BYTE record[IP_RECORD_SIZE];
    int fields = 0;
    const char* p = ip_addr;
    while (*p != '\0' && fields < IP_RECORD_SIZE) {
        if (*p == '.') {  // empty fields are skipped
            ++p;
            continue;
        }
        unsigned int value = 0;
        for (; *p >= '0' && *p <= '9'; ++p) {
            // Digits stop adding once the value passes 255, so long runs cannot overflow: '2560'
            // grows 2, 25, 256 and then stays 256, which the next check rejects.
            if (value <= 255) value = value * 10 + static_cast<unsigned int>(*p - '0');
        }
        if (value > 255) return 1;
        record[fields++] = static_cast<BYTE>(value);
    }
    // Too few fields, as in '10.0.0', fail; ip_record is written only after a full parse.
    if (fields < IP_RECORD_SIZE) return 1;
    std::memcpy(ip_record, record, sizeof(record));
    return 0;
}

void ip_record2ip_addr(BYTE* ip_record, BYTE* ip_addr) {
    std::snprintf(reinterpret_cast<char*>(ip_addr), IP_TEXT_SIZE, "%d.%d.%d.%d", ip_record[0],
                  ip_record[1], ip_record[2], ip_record[3]);
}

int mac_addr2mac_record(const char* mac_addr, BYTE* mac_record) {
    size_t length = std::strlen(mac_addr);
    // 17 is the colon form 'XX:XX:XX:XX:XX:XX', 12 the bare form of twelve hex digits.
    if (length != 17 && length != 12) return 1;
    for (size_t i = 0; i < length; ++i) {
        if (!isHexDigit(mac_addr[i]) && mac_addr[i] != ':') return 1;
    }
    BYTE record[MAC_RECORD_SIZE] = {};
    int digits = 0;
    for (size_t pos = 0; pos < length && digits < 2 * MAC_RECORD_SIZE; ++pos) {
        char c = mac_addr[pos];
        if (c == ':') {
            // Separators only between octets: positions 2, 5, 8, 11 and 14.
            if (pos % 3 != 2 || pos > 14) return 1;
            continue;
        }
        BYTE nibble = hexValue(c);
        // record starts zeroed so the OR works: an even-numbered digit goes to the high nibble and
        // the next one to the low nibble, so '1A' gives 0x10, then 0x1A.
        record[digits / 2] |= static_cast<BYTE>(digits % 2 == 0 ? nibble << 4 : nibble);
        ++digits;
    }
    // A 12-character text holding colons has fewer than twelve digits and fails here.
    if (digits < 2 * MAC_RECORD_SIZE) return 1;
    std::memcpy(mac_record, record, sizeof(record));
    return 0;
}

// Always upper-case hex with colons, seventeen characters plus the terminator, bounded by
// MAC_TEXT_SIZE.
void mac_record2mac_addr(BYTE* mac_record, BYTE* mac_addr) {
    std::snprintf(reinterpret_cast<char*>(mac_addr), MAC_TEXT_SIZE, "%02X:%02X:%02X:%02X:%02X:%02X",
                  mac_record[0], mac_record[1], mac_record[2], mac_record[3], mac_record[4],
                  mac_record[5]);
}

// ---- Requests

BYTE getIPMIIP(BYTE* ip_addr) {
    return getIPParameter(LAN_IP_ADDRESS, ip_addr);
}
// Takes the packed record, not text; setAddress passes what ip_addr2ip_record produced.
BYTE setIPMIIP(BYTE* ip_addr) {
    return setLanParameter(LAN_IP_ADDRESS, ip_addr, IP_RECORD_SIZE);
}

BYTE getIPMIMAC(BYTE* mac_addr) {
    BYTE record[MAC_RECORD_SIZE];
    BYTE cc = getLanParameter(LAN_MAC_ADDRESS, record, sizeof(record));
    if (cc == 0) mac_record2mac_addr(record, mac_addr);
    return cc;
}

// Likewise takes the packed record from mac_addr2mac_record, as bmc_SetMac passes it.
BYTE setIPMIMAC(BYTE* mac_addr) {
    return setLanParameter(LAN_MAC_ADDRESS, mac_addr, MAC_RECORD_SIZE);
}

BYTE getSubnetMask(BYTE* ip_addr) {
    return getIPParameter(LAN_SUBNET_MASK, ip_addr);
}
BYTE setSubnetMask(BYTE* ip_addr) {
    return setLanParameter(LAN_SUBNET_MASK, ip_addr, IP_RECORD_SIZE);
}

BYTE getGWIP(BYTE* ip_addr) {
    return getIPParameter(LAN_GATEWAY, ip_addr);
}
BYTE setGWIP(BYTE* ip_addr) {
    return setLanParameter(LAN_GATEWAY, ip_addr, IP_RECORD_SIZE);
}

BYTE getDHCPStatus(int* status) {
    BYTE source = 0;
    BYTE cc = getLanParameter(LAN_IP_SOURCE, &source, 1);
    // Any source other than static counts as DHCP on, whether it is DHCP or another value the BMC
    // reports.
    if (cc == 0) *status = source != IP_SOURCE_STATIC ? 1 : 0;
    return cc;
}

BYTE setDHCPStatus(int status) {
    // Only 1 selects DHCP; every other status writes static.
    BYTE source = status == 1 ? IP_SOURCE_DHCP : IP_SOURCE_STATIC;
    return setLanParameter(LAN_IP_SOURCE, &source, 1);
}

BYTE setGratuitousARP(int status) {
    // The whole control byte is written: ARP responses (bit 1) end up disabled.
    BYTE control = status == 1 ? 0x01 : 0x00;
    return setLanParameter(LAN_ARP_CONTROL, &control, 1);
}

// Byte 0 holds the low eight tag bits; byte 1 holds the high four in bits 0-3 and the enable flag
// in bit 7. Bytes 0x34, 0x81 give an enabled tag 0x134, which is 308.
BYTE getVLan() {
    BYTE vlan[2];
    BYTE cc = getLanParameter(LAN_VLAN_ID, vlan, sizeof(vlan));
    if (cc == 0) {
        vLanStatus = (vlan[1] & VLAN_ENABLE) != 0 ? 1 : 0;
        vLanTag = (vlan[1] & 0x0F) << 8 | vlan[0];
    }
    return cc;
}

BYTE setVLan(int status) {
    unsigned int tag = static_cast<unsigned int>(vLanTag);
    // Inverse of getVLan: tag 308 splits into 0x34 and 0x01, and enabling sets bit 7 to give 0x81;
    // a disable keeps the tag bits.
    BYTE vlan[2] = {static_cast<BYTE>(tag & 0xFF), static_cast<BYTE>(tag >> 8)};
    if (status == 1) vlan[1] |= VLAN_ENABLE;
    return setLanParameter(LAN_VLAN_ID, vlan, sizeof(vlan));
}

BYTE getAddressProtocol(BYTE* protocol) {
    return getLanParameter(LAN_ADDRESS_PROTOCOL, protocol, 1);
}

// The value is written as given, with no range check against ADDRESS_PROTOCOL_COUNT.
BYTE setAddressProtocol(BYTE protocol) {
    return setLanParameter(LAN_ADDRESS_PROTOCOL, &protocol, 1);
}

// ---- Commands

int bmc_GetIPandMac() {
    int status = printAddress(IP_SETTING);
    // The MAC is read only when the IP read succeeded; the first failure's status is returned.
    return status != EXIT_OK ? status : printAddress(MAC_SETTING);
}

int bmc_SetIP(char* ip_addr) {
    return setAddress(IP_SETTING, ip_addr);
}
int bmc_GetSubnetMask() {
    return printAddress(SUBNET_MASK_SETTING);
}
int bmc_SetSubnetMask(char* ip_addr) {
    return setAddress(SUBNET_MASK_SETTING, ip_addr);
}
int bmc_GetGWIP() {
    return printAddress(GATEWAY_SETTING);
}
int bmc_SetGWIP(char* ip_addr) {
    return setAddress(GATEWAY_SETTING, ip_addr);
}

int bmc_SetMac(char* mac_addr) {
    BYTE record[MAC_RECORD_SIZE];
    // Parsing comes first, so bad text fails with EXIT_BAD_OPERAND before any request is sent.
    if (mac_addr2mac_record(mac_addr, record) != 0) {
        std::fputs("Not a valid MAC address format.\n", stderr);
        return EXIT_BAD_OPERAND;
    }
    // The firmware family checked after the set comes from version, so the revision is read before
    // the MAC changes.
    BYTE cc = getIPMIVersion();
    if (cc != 0) {
        printGetErrorMessage("IPMI firmware revision", cc);
        return EXIT_REQUEST_FAILED;
    }
    cc = setIPMIMAC(record);
    if (cc != 0) {
        printSetErrorMessage("MAC address", cc);
        return EXIT_REQUEST_FAILED;
    }
    if (isAmiFirmware(version)) {
        // This firmware restarts itself to take the new address: nothing to read back.
        BYTE text[MAC_TEXT_SIZE];
        mac_record2mac_addr(record, text);
        std::printf(
            "MAC=%s (After receiving command, BMC will reboot itself. BMC will not response any "
            "commands temporarily.)\n",
            reinterpret_cast<char*>(text));
        return EXIT_OK;
    }
    // On other firmware the BMC keeps running, so the address is read back after the settle delay.
    waitForLanSettle();
    return printAddress(MAC_SETTING);
}

int bmc_GetDHCPStatus() {
    int dhcp = 0;
    BYTE cc = getDHCPStatus(&dhcp);
    if (cc != 0) {
        printOtherErrorMessage("Failed to determine LAN source", cc);
        return EXIT_REQUEST_FAILED;
    }
    std::printf("DHCP is currently %s\n", dhcp ? "enabled." : "disabled.");
    return EXIT_OK;
}

int bmc_SetDHCPStatus(int status) {
    BYTE cc = setDHCPStatus(status);
    if (cc != 0) {
        std::fprintf(stderr, "Failed to %s DHCP, Completion Code=%02Xh\n", enableWord(status), cc);
        return EXIT_REQUEST_FAILED;
    }
    // The wait happens only after success, and the success line prints after it, so the command
    // returns once the change has had time to apply.
    waitForLanSettle();
    std::printf("Successfully %s DHCP.\n", enableWord(status));
    return EXIT_OK;
}

int bmc_SetGratuitousARP(int status) {
    BYTE cc = setGratuitousARP(status);
    // Checked before the general failure, so an unsupported parameter gets EXIT_NOT_SUPPORTED
    // instead of EXIT_REQUEST_FAILED.
    if (cc == CC_PARAMETER_NOT_SUPPORTED) {
        std::fputs("Gratuitous ARP is not supported for this BMC.\n", stderr);
        return EXIT_NOT_SUPPORTED;
    }
    if (cc != 0) {
        std::fprintf(stderr, "Failed to %s Gratuitous ARP, Completion Code=%02Xh\n",
                     enableWord(status), cc);
        return EXIT_REQUEST_FAILED;
    }
    std::printf("Successfully %s Gratuitous ARP.\n", enableWord(status));
    return EXIT_OK;
}

int bmc_GetVLan() {
    BYTE cc = getVLan();
    if (cc != 0) {
        printGetErrorMessage("VLAN status", cc);
        return EXIT_REQUEST_FAILED;
    }
    std::printf("VLAN is now %s.\n", vLanStatus ? "enabled" : "disabled");
    if (vLanStatus) std::printf("Tag: %d\n", vLanTag);
    return EXIT_OK;
}

int bmc_SetVLan(int status, int tag) {
    // The current setting is read first so that vLanTag holds the stored tag: with a tag of 0 or
    // less, bmc_SetVLan(1, 0) enables the VLAN under the tag already stored.
    BYTE cc = getVLan();
    if (cc != 0) {
        printGetErrorMessage("VLAN status", cc);
        return EXIT_REQUEST_FAILED;
    }
    if (tag > 0) vLanTag = tag;
    cc = setVLan(status);
    if (cc != 0) {
        printSetErrorMessage("VLAN status", cc);
        return EXIT_REQUEST_FAILED;
    }
    // Ends with a fresh read, so the printed state is what the BMC reports, not what was sent.
    return bmc_GetVLan();
}

int bmc_GetAddressProtocol() {
    BYTE protocol = 0;
    BYTE cc = getAddressProtocol(&protocol);
    if (cc != 0) {
        printGetErrorMessage("address protocol", cc);
        return EXIT_REQUEST_FAILED;
    }
    // Stored values index the names from 0, while the menu below numbers them from 1: a stored 1
    // prints 'IPv6', which is listed as '2:IPv6'.
    if (protocol < ADDRESS_PROTOCOL_COUNT)
        std::printf("Address Protocol is [ %s ]\n\n", addressProtocolNames[protocol]);
    else  // a value this tool has no name for: show it as the BMC stores it
        std::printf("Address Protocol is [ Unknown (%d) ]\n\n", protocol);
    std::printf("Address Protocol Types:\n");
    for (int i = 0; i < ADDRESS_PROTOCOL_COUNT; ++i)
        std::printf("%d:%s\n", i + 1, addressProtocolNames[i]);
    std::printf("\n");
    return EXIT_OK;
}

int bmc_SetAddressProtocol(BYTE protocol) {
    BYTE cc = setAddressProtocol(protocol);
    if (cc != 0) {
        printSetErrorMessage("address protocol", cc);
        return EXIT_REQUEST_FAILED;
    }
    return doneAndReturnZero();
}
