// SPDX-License-Identifier: MIT
#pragma once
// Secrets and keys the game and the ranking server make for themselves (a local
// service's secret, a page's keys for one run). One generator, on the kernel's own
// random source, so no seeded engine or library default stands between a key and the
// system's entropy.

#include <cstddef>
#include <string>

namespace engine {

// `length` letters and digits drawn evenly from the kernel's random source. Throws
// std::runtime_error when the kernel gives no randomness: a guessable key is never
// handed out instead.
std::string randomSecret(std::size_t length = 40);

// `size` bytes from the same source, for callers that need raw entropy (a seed).
// Throws std::runtime_error as above.
void randomBytes(void* out, std::size_t size);

}  // namespace engine
