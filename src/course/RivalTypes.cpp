#include "course/RivalTypes.h"

void registerRivalTypes() {}
