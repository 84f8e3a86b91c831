// Whether this build is instrumented by AddressSanitizer. Its shadow memory takes terabytes
// of address space, so a test that caps the address space (ulimit -v) cannot run under it.
#pragma once

namespace tavrik::test {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace tavrik::test
