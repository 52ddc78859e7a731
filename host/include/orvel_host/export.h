#pragma once

// Export of the control API from the stand-in host's library.
//
// The library is built with hidden default visibility, so that it exports only what a host
// would: the Orvel functions (ORVEL_API, in orvel_api.h) and the control API below, which the
// tests and the runner use to drive the host. Both come from the same library because they
// share its state.

#if defined(_WIN32)
#if defined(ORVEL_API_BUILD)
#define ORVEL_HOST_API __declspec(dllexport)
#else
#define ORVEL_HOST_API __declspec(dllimport)
#endif
#else
#define ORVEL_HOST_API __attribute__((visibility("default")))
#endif
