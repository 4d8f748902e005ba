// A property a fuzz target checks besides "no crash": when it does not hold,
// the input is reported (and kept) like a crash.
#pragma once

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(...)                                                                       \
  do {                                                                                        \
    if (!(__VA_ARGS__)) {                                                                     \
      std::fprintf(stderr, "%s:%d: property failed: %s\n", __FILE__, __LINE__, #__VA_ARGS__); \
      std::abort();                                                                           \
    }                                                                                         \
  } while (0)
