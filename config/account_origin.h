#pragma once

#include <string_view>

namespace qb::build {

// The origin of the account web service (no trailing "/"), fixed when the
// program is built. It comes with the embedded front end: the library of the
// front end's tables brings the one built for the origin its pages were built
// for, so the page, its content security policy and the native sign-in never
// name two services.
std::string_view account_base_url();

}  // namespace qb::build
