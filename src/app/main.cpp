/*
 * Hands the command line to startProgram and returns its exit status.
 */
#include "shell/ui/start_program.h"

int main(int argc, char** argv) { return startProgram(argc, argv); }
