// The help tree's texts: one entry per node in tree order.
#pragma once

#include <span>

struct HelpEntry {
    int level;               // 1: in the root's list; 2: in the list of the last level-1 entry
    const char* name;        // usage text; null for a group node
    const char* value;       // the word a search matches
    const char* comment;     // description; null for a group node
    const char* options[4];  // extra description lines, null when absent
};

std::span<const HelpEntry> helpTreeEntries();
