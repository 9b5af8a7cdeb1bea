/*
 * Entry point: hands control to RunShell and returns its result as the exit status.
 */
#include "app/shell.h"

int main() { return RunShell(); }
