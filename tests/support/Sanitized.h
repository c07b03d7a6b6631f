#pragma once

// Whether this test program is built under AddressSanitizer. GCC says so with a macro, clang
// through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define QUELLORA_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUELLORA_ADDRESS_SANITIZER 1
#endif
#endif
