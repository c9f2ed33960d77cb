/*
 * The variant in which a reported commit needs no further work.
 */
#include "platform/store/StoreDisk.h"

namespace rut {

void StoreDisk::committed(const std::string&) {}

}  // namespace rut
