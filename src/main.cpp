/*
 * Hands the arguments to tolvanMain and returns its exit status.
 */
#include "tolvan.h"

int main(int argc, char** argv) { return tolvanMain(argc, argv); }
