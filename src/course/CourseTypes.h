#pragma once

// Registers the course's hazard, breakable and pickup components for data files.
void registerCourseTypes();
