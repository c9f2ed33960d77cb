#pragma once

// Registers the rival's components (pace, recorder, name tag) for data files.
void registerRivalTypes();
