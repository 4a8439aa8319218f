#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "crypto.h"
#include "error.h"

namespace ludo::service {

// Argon2id (version 1.3, one lane) over one memory area kept for the owner's lifetime.
// libsodium maps fresh memory for every hash and the kernel then faults in and zeroes its
// pages one by one, which costs more than the hash itself; here the pages stay. The output is
// bit for bit libsodium's: the same encoded string, so either verifies the other's hashes.
// Not thread-safe: one owner per thread (the hash worker processes have one each).
class Argon2idWorkspace {
public:
    // Vector code where the processor has it; Portable forces the plain code everywhere.
    enum class Code { Fastest, Portable };
    explicit Argon2idWorkspace(Code code = Code::Fastest);
    ~Argon2idWorkspace();
    Argon2idWorkspace(const Argon2idWorkspace&) = delete;
    Argon2idWorkspace& operator=(const Argon2idWorkspace&) = delete;

    // An encoded hash with a fresh random salt.
    Result<std::string> Hash(std::string_view password, const PasswordCost& cost);
    // Encodings other than a one-lane Argon2id version 1.3 are checked by libsodium.
    bool Verify(const std::string& encodedHash, std::string_view password);

    // The raw tag for a given salt, as crypto_pwhash computes it.
    bool Derive(std::string_view password, const unsigned char* salt, std::size_t saltBytes,
                std::uint32_t passes, std::uint32_t memoryKiB, unsigned char* tag, std::size_t tagBytes);

private:
    bool Reserve(std::size_t blocks);

    bool vectorised_;

    void* memory_ = nullptr;
    std::size_t mappedBytes_ = 0;
};

}  // namespace ludo::service
