/*
 * Starts the service and returns svcMain's result as the exit status.
 */
#include "fieldprobe/svc.h"

int main(int argc, char** argv) { return svcMain(argc, argv); }
