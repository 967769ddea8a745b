// Constant texts and word lists of the front end (boot devices, factory-default options,
// FRU field words, the DMI map, Node Manager sub-commands).
#pragma once

#include <span>

// The boot-device list shown after the -reset and -soft help.
std::span<const char* const> bootDeviceLines();

// The three -fd options ("option:  1 | ..."), shared by the option list and the help tree.
inline constexpr const char* factoryDefaultOption1 = "option:  1 | Preserves User configurations";
inline constexpr const char* factoryDefaultOption2 =
    "option:  2 | Restores to factory default and default password";
inline constexpr const char* factoryDefaultOption3 =
    "option:  3 | Sets user defaults to ADMIN/KOTAR";

// FRU field words accepted with every FRU device, and those only -fru1 accepts.
std::span<const char* const> fruCommonFields();
std::span<const char* const> fruExtraFields();

// One operand of "-fru dmi": its slot, FRU area and field, in operand order.
struct DmiMapRow {
    const char* slot;
    const char* area;
    const char* field;
};
std::span<const DmiMapRow> dmiMapRows();

// The Node Manager sub-commands and the operation each one runs, in help order.
struct NmCommand {
    const char* word;
    const char* operation;
};
std::span<const NmCommand> nmCommands();

// The lines after "Parameter failed" for a wrong "-nd info" type.
std::span<const char* const> ndInfoTypeLines();
