#pragma once

// Registers every component type, platform and game, for scene and template files.
void registerGameTypes();
