// TAMVERO_TEST_ASAN is 1 in a build under AddressSanitizer: gcc says so with
// __SANITIZE_ADDRESS__, clang 14 only through __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define TAMVERO_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAMVERO_TEST_ASAN 1
#endif
#endif
