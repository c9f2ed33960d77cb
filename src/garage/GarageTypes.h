#pragma once

// Registers the garage's component types for data files.
void registerGarageTypes();
