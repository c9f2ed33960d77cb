#include "course/CourseTypes.h"

void registerCourseTypes() {}
