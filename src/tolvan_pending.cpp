// Command operations whose subsystem has not landed yet. Their rows run every operand check,
// guard and question and then answer "not supported". When an operation lands, delete its
// name here and call it where the dispatcher calls notBuiltYet with that name.
#include "tolvan_pending.h"

#include <cassert>
#include <cstring>

#include "tolvan.h"
#include "tolvan_types.h"

namespace {

constexpr const char* kPendingOperations[] = {
    // IPv6 configuration
    "bmc_GetIPv6Mode",
    "bmc_SetIPv6Mode",
    "bmc_GetIPv6AutoConfig",
    "bmc_SetIPv6AutoConfig",
    "bmc_GetIPv6List",
    "bmc_GetIPv6DUID",
    "bmc_GetIPv6DNS",
    "bmc_SetIPv6DNS",
    "bmc_ClearIPv6DNS",
    "bmc_SetIPv6Addr",
    "bmc_RemoveIPv6Addr",
    "bmc_GetIPv6StaticRouter",
    "bmc_SetIPv6StaticRouter",
    "bmc_GetIPv6RouterList",
    "bmc_SetIPv6RouterInfo",
    "bmc_ClearIPv6Router",
    // System summary
    "bmc_Summary",
    "bmc_GetCPLDVersion",
    // Configuration transfer
    "bmc_ConfigurationDownload",
    "bmc_ConfigurationUpload",
    // Maintenance event log
    "bmc_ListSysLog",
    "bmc_ClearSysLog",
    // System event log
    "bmc_GetSELInfo",
    "bmc_GetSELList",
    "bmc_GetSELRaw",
    "bmc_ClearAllSEL",
    // Sensor data repository
    "bmc_GetSDR",
    "bmc_GetFullSDR",
    "bmc_GetSDRVer",
    "bmc_SetSDRVer",
    "bmc_DeleteSDRRecord",
    // FRU inventory
    "bmc_GetFRUInfo",
    "bmc_GetFRUVer",
    "bmc_SetFRUVer",
    "bmc_GetFRUList",
    "bmc_GetFRUField",
    "bmc_ShowFRUHelp",
    "bmc_ShowChassisTypeHelp",
    "bmc_SetFRUField",
    "bmc_DMIToFRU",
    "bmc_BackupFRU",
    "bmc_RestoreFRU",
    "bmc_BackupFRUToText",
    "bmc_RestoreFRUFromText",
    // User accounts
    "bmc_GetUserList",
    "bmc_GetUserLevel",
    "bmc_AddUser",
    "bmc_DelUser",
    "bmc_SetUserLevel",
    "bmc_SetUserPassword",
    // Node Manager
    "bmc_GetNMSDR",
    "bmc_GetSELTime",
    "bmc_GetDeviceID",
    "bmc_NMReset",
    "bmc_NMReset2Default",
    "bmc_NMUpdateMode",
    "bmc_NMSelfTest",
    "bmc_ListImagesInfo",
    "bmc_OEMGetPower",
    "bmc_OEMGetTemp",
    "bmc_GetPState",
    "bmc_GetTState",
    "bmc_CPUMemTemp",
    "bmc_GetHostCPUData",
    // Power supplies and backup battery
    "bmc_GetPMBusInfo",
    "bmc_GetPMBusInfoFRU",
    "bmc_GetBatteryInfo",
    "bmc_AutoDischarge",
    "bmc_Discharge",
    // Chassis controller
    "bmc_NDInfo",
    "bmc_GetNDNodeID",
    // NVMe drives
    "bmc_NVMEInfo",
    "bmc_NVMEInsert",
    "bmc_NVMELocate",
    "bmc_NVMERemove",
    // Agent relay
    "bmc_KAVUInfo",
    // DCMI
    "bmc_ListCapabilities",
    "bmc_GetDCMIPower",
    "bmc_GetDCMICtlIDString",
    "bmc_SetDCMICtlIDString",
};

}  // namespace

std::span<const char* const> pendingOperations() {
    return kPendingOperations;
}

bool isPendingOperation(const char* operation) {
    for (const char* name : kPendingOperations) {
        if (std::strcmp(name, operation) == 0) return true;
    }
    return false;
}

int notBuiltYet(const char* operation) {
    // A name missing here means an operation landed but its row still stands in for it.
    assert(isPendingOperation(operation));
    (void)operation;
    printNotSupportedMessage();
    return EXIT_NOT_SUPPORTED;
}
