/*
 * Gives the process one current host: systemHost() until useHost stores another, which must
 * outlive its use because only its address is kept.
 */
#include "core/host.h"

namespace vantok {

namespace {

Host* chosen = nullptr;

}  // namespace

Host& host() noexcept { return chosen != nullptr ? *chosen : systemHost(); }

void useHost(Host& host) noexcept { chosen = &host; }

}  // namespace vantok
