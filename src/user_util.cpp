// User accounts.
#include "user_util.h"

namespace {

constexpr const char* kPrivilegeNames[16] = {
    "", "Callback", "User", "Operator", "Administrator", "OEM Proprietary", "", "", "", "", "",
    "", "",         "",     "",         "No Access",
};

}  // namespace

// Masking with 0x0F keeps every byte inside the sixteen-entry table. For example, 0x14 reads entry
// 4, Administrator.
const char* getPrivilege(BYTE code) {
    return kPrivilegeNames[code & 0x0F];
}
