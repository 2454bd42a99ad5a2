/*
 * Both answers are constants, so the program file name is never read.
 */
#include "platform/SystemChecks.h"

bool VerifyPlayAccess(const std::string& programFileName) { return true; }

bool IsSupportedSystem() { return true; }
