/*
 * A thread-safe function-local static runs sodium_init once; every call throws if it failed.
 */
#include "util/sodium_init.h"

#include <sodium.h>

#include <stdexcept>

namespace vexora {

void ensureSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready) {
        throw std::runtime_error("libsodium could not be initialised");
    }
}

} // namespace vexora
