// Help output: the argument tree, the two-column layout of its lines and the banner.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "tolvan_types.h"

// One node of the help tree. The texts are constants and not owned; the links own their
// nodes (the next chain is released before the sub-list, then the node).
struct Argument {
    const char* name = nullptr;     // usage text; null for a group node (prints no line)
    const char* value = nullptr;    // the word a search matches
    const char* comment = nullptr;  // description
    const char* option1 = nullptr;  // extra description lines
    const char* option2 = nullptr;
    const char* option3 = nullptr;
    const char* option4 = nullptr;
    std::unique_ptr<Argument> subArgument;
    std::unique_ptr<Argument> next;
};

// Column widths of a help line: " %-26s " then the description.
constexpr int HELP_USAGE_WIDTH = 26;
constexpr int HELP_USAGE_CONTINUATION_WIDTH = 25;
constexpr int HELP_DESCRIPTION_WIDTH = 51;

extern int lineCount;
void wordWrap(int* lineCount);

std::unique_ptr<Argument> loadArgument();

// Where to cut `str` for a column `width` wide: its length when it fits, else the position
// of the last blank at or before `width` (a text without such a blank is cut at `width`).
int calSplitPoint(const char* str, int width);

// The printed lines of one named node.
std::vector<std::string> layoutArgument(const Argument& arg);

// The output of the printers below, built as text (the printers write it to stdout).
std::string showArgumentText(const Argument* arg);
std::string subArgumentText(const char* targetArg, BOOL invalidCmd);
std::string allArgumentText();
std::string applicationInfoText(BOOL invalidCmd);

void showArgument(const Argument* arg);
void findSubArgument(const Argument* arg, const char* targetArg);
void printSubArgument(const char* targetArg, BOOL invalidCmd);
void printAllArgument();
void showApplicationInfo(BOOL invalidCmd);
