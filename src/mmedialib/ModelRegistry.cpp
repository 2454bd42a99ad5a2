#include "mmedialib/ModelRegistry.h"

void DeleteModelRegistry() {}
