// SPDX-License-Identifier: MIT
#include "engine/secret.h"

#include <cerrno>
#include <cstring>
#include <stdexcept>
#ifdef __EMSCRIPTEN__
#include <unistd.h>  // getentropy: the page's crypto.getRandomValues underneath
#else
#include <sys/random.h>
#endif

namespace engine {

void randomBytes(void* out, std::size_t size) {
    auto* bytes = static_cast<unsigned char*>(out);
    while (size > 0) {
#ifdef __EMSCRIPTEN__
        // getentropy takes at most 256 bytes a call.
        const std::size_t chunk = size < 256 ? size : 256;
        if (getentropy(bytes, chunk) != 0)
            throw std::runtime_error(std::string("no random source: ") + std::strerror(errno));
        bytes += chunk;
        size -= chunk;
#else
        // A signal can cut a large read short, or interrupt it before any byte: go on.
        const ssize_t got = getrandom(bytes, size, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error(std::string("no random source: ") + std::strerror(errno));
        }
        bytes += got;
        size -= static_cast<std::size_t>(got);
#endif
    }
}

std::string randomSecret(std::size_t length) {
    static constexpr char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr unsigned kCount = sizeof kChars - 1;  // 62
    // Bytes of 248 and up are dropped rather than folded in, so each character is
    // equally likely (248 is the largest multiple of 62 that fits a byte).
    constexpr unsigned kLimit = 256 / kCount * kCount;
    std::string secret;
    secret.reserve(length);
    unsigned char pool[64];
    while (secret.size() < length) {
        randomBytes(pool, sizeof pool);
        for (unsigned char b : pool) {
            if (b >= kLimit) continue;
            secret.push_back(kChars[b % kCount]);
            if (secret.size() == length) break;
        }
    }
    return secret;
}

}  // namespace engine
