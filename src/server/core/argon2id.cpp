/*
 * Computes one-lane Argon2id hashes in a memory mapping that a workspace keeps between calls. Hash
 * and Verify both rest on Derive, which hashes the parameters, password and salt into a seed,
 * expands it into the first two blocks, fills the others slice by slice and hashes the last block
 * into the tag. The filling has to run in order, because a block is made from its predecessor and
 * from an earlier block picked by ReferenceIndex. Block mixing comes in a portable and an AVX2
 * form with equal results, chosen once per workspace. Costs and encodings outside the limits here
 * go to HashPassword and VerifyPassword.
 */
#include "argon2id.h"

#include <sys/mman.h>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

#include "argon2id_string.h"

namespace ludo::service {
namespace {

constexpr std::size_t kBlockWords = 128;  // 1 KiB
constexpr std::uint32_t kSlices = 4;
// 0x13 is 19, the number an encoded string carries as v=19; it is hashed into the seed, so another
// value would change the tags.
constexpr std::uint32_t kVersion = 0x13;
constexpr std::uint32_t kTypeId = 2;
constexpr std::size_t kSaltBytes = crypto_pwhash_argon2id_SALTBYTES;
constexpr std::size_t kTagBytes = 32;  // what libsodium's encoded strings carry
// The size of Verify's tag buffer, and therefore the longest tag OwnEncoding may let through.
constexpr std::size_t kMaxTagBytes = 64;
constexpr std::size_t kHugePage = 2u << 20;
// Larger costs than this are left to libsodium rather than kept mapped.
constexpr std::uint32_t kMaxMemoryKiB = 256u * 1024u;

// The unit of memory cost: one block per KiB. Mixing sees it as eight rows of 16 words, or as
// eight columns two words wide.
struct Block {
    std::uint64_t v[kBlockWords];
};

// `n` must lie between 1 and 63, since 0 would shift by the full 64 bits, which is undefined.
[[gnu::always_inline]] inline std::uint64_t Rotr(std::uint64_t x, int n) { return (x >> n) | (x << (64 - n)); }
// Addition with an extra product of the low halves, modulo 2^64: x = 3 and y = 5 give 3 + 5 + 2 *
// 15 = 38.
[[gnu::always_inline]] inline std::uint64_t BlaMka(std::uint64_t x, std::uint64_t y) {
    return x + y + 2 * (x & 0xffffffffu) * (y & 0xffffffffu);
}
// The order of the steps matters: each takes the value the one before it has just changed.
[[gnu::always_inline]] inline void Mix(std::uint64_t& a, std::uint64_t& b, std::uint64_t& c, std::uint64_t& d) {
    a = BlaMka(a, b);
    d = Rotr(d ^ a, 32);
    c = BlaMka(c, d);
    b = Rotr(b ^ c, 24);
    a = BlaMka(a, b);
    d = Rotr(d ^ a, 16);
    c = BlaMka(c, d);
    b = Rotr(b ^ c, 63);
}
// Word k of a row is its k-th; of a column (two words wide, eight rows down), 16(k / 2) + k % 2.
template <bool Column>
constexpr std::size_t WordAt(std::size_t k) {
    // For the column that starts at word 0, k = 5 gives 16 * 2 + 1 = 33, the second word of the
    // pair in row 2.
    return Column ? 16 * (k / 2) + k % 2 : k;
}

// BLAKE2b's round without a message over 16 words of a block, worked on as locals so they stay
// in registers (inlined: called as a function it runs at a third of the speed).
template <bool Column, std::size_t... K>
[[gnu::always_inline]] inline void Round(std::uint64_t* base, std::index_sequence<K...>) {
    std::uint64_t w[16] = {base[WordAt<Column>(K)]...};
    // Seen as a 4 by 4 square, the first four calls mix its columns and the next four its
    // diagonals, so a change in one word can reach the whole square.
    Mix(w[0], w[4], w[8], w[12]);
    Mix(w[1], w[5], w[9], w[13]);
    Mix(w[2], w[6], w[10], w[14]);
    Mix(w[3], w[7], w[11], w[15]);
    Mix(w[0], w[5], w[10], w[15]);
    Mix(w[1], w[6], w[11], w[12]);
    Mix(w[2], w[7], w[8], w[13]);
    Mix(w[3], w[4], w[9], w[14]);
    ((base[WordAt<Column>(K)] = w[K]), ...);
}

// next = G(prev, ref), XORed into what next held when `accumulate` (every pass after the first).
void FillBlockPortable(const Block& prev, const Block& ref, Block& next, bool accumulate) {
    // `r` is mixed in place while `keep` holds the unmixed input for the final XOR. `next` is
    // written after `prev` and `ref` have been read, so it may be the same block as either.
    Block r, keep;
    for (std::size_t k = 0; k < kBlockWords; ++k) r.v[k] = prev.v[k] ^ ref.v[k];
    keep = r;
    if (accumulate)
        for (std::size_t k = 0; k < kBlockWords; ++k) keep.v[k] ^= next.v[k];
    // Rows have to come before columns: the two passes do not commute, and the other order would
    // give other hashes.
    for (std::size_t i = 0; i < 8; ++i) Round<false>(r.v + 16 * i, std::make_index_sequence<16>());
    for (std::size_t i = 0; i < 8; ++i) Round<true>(r.v + 2 * i, std::make_index_sequence<16>());
    for (std::size_t k = 0; k < kBlockWords; ++k) next.v[k] = keep.v[k] ^ r.v[k];
}

#if defined(__x86_64__)
// The same with four words a vector: a row's 16 words are four vectors as they lie, so one
// vector step mixes four of its columns at once, and lanes rotate to reach its diagonals.
namespace avx2 {

#define LUDO_AVX2 [[gnu::target("avx2"), gnu::always_inline]] inline

LUDO_AVX2 __m256i BlaMka(__m256i x, __m256i y) {
    // The multiply takes the low 32 bits of each 64-bit lane and keeps the full product; adding it
    // twice supplies the factor 2.
    const __m256i product = _mm256_mul_epu32(x, y);
    return _mm256_add_epi64(_mm256_add_epi64(x, y), _mm256_add_epi64(product, product));
}
LUDO_AVX2 __m256i Rotr32(__m256i x) { return _mm256_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1)); }
LUDO_AVX2 __m256i Rotr24(__m256i x) {
    // Rotating right by 24 bits moves bytes down by three, so result byte 0 comes from byte 3. The
    // shuffle works within 128-bit halves, hence the pattern given twice.
    return _mm256_shuffle_epi8(x, _mm256_setr_epi8(3, 4, 5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10, 3, 4,
                                                   5, 6, 7, 0, 1, 2, 11, 12, 13, 14, 15, 8, 9, 10));
}
LUDO_AVX2 __m256i Rotr16(__m256i x) {
    return _mm256_shuffle_epi8(x, _mm256_setr_epi8(2, 3, 4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9, 2, 3,
                                                   4, 5, 6, 7, 0, 1, 10, 11, 12, 13, 14, 15, 8, 9));
}
// Right by 63 is left by 1: x + x shifts left and the top bit comes back as bit 0.
LUDO_AVX2 __m256i Rotr63(__m256i x) { return _mm256_xor_si256(_mm256_srli_epi64(x, 63), _mm256_add_epi64(x, x)); }

LUDO_AVX2 void Mix(__m256i& a, __m256i& b, __m256i& c, __m256i& d) {
    a = BlaMka(a, b);
    d = Rotr32(_mm256_xor_si256(d, a));
    c = BlaMka(c, d);
    b = Rotr24(_mm256_xor_si256(b, c));
    a = BlaMka(a, b);
    d = Rotr16(_mm256_xor_si256(d, a));
    c = BlaMka(c, d);
    b = Rotr63(_mm256_xor_si256(b, c));
}

// One round over 16 words held as a = (w0..w3), b = (w4..w7), c = (w8..w11), d = (w12..w15).
LUDO_AVX2 void Round(__m256i& a, __m256i& b, __m256i& c, __m256i& d) {
    Mix(a, b, c, d);
    // Rotates b, c and d by one, two and three lanes, so that lane 0 holds w0, w5, w10 and w15,
    // the first diagonal of the portable round. The permutes after the second Mix undo this,
    // restoring the word order callers expect.
    b = _mm256_permute4x64_epi64(b, _MM_SHUFFLE(0, 3, 2, 1));
    c = _mm256_permute4x64_epi64(c, _MM_SHUFFLE(1, 0, 3, 2));
    d = _mm256_permute4x64_epi64(d, _MM_SHUFFLE(2, 1, 0, 3));
    Mix(a, b, c, d);
    b = _mm256_permute4x64_epi64(b, _MM_SHUFFLE(2, 1, 0, 3));
    c = _mm256_permute4x64_epi64(c, _MM_SHUFFLE(1, 0, 3, 2));
    d = _mm256_permute4x64_epi64(d, _MM_SHUFFLE(0, 3, 2, 1));
}

[[gnu::target("avx2")]] void FillBlock(const Block& prev, const Block& ref, Block& next, bool accumulate) {
    __m256i r[32], keep[32];
    auto* p = reinterpret_cast<const __m256i*>(prev.v);
    auto* q = reinterpret_cast<const __m256i*>(ref.v);
    auto* out = reinterpret_cast<__m256i*>(next.v);
    for (int k = 0; k < 32; ++k) {
        r[k] = _mm256_xor_si256(_mm256_loadu_si256(p + k), _mm256_loadu_si256(q + k));
        // The old contents of `next` have to be taken here, before the stores at the end overwrite
        // them.
        keep[k] = accumulate ? _mm256_xor_si256(r[k], _mm256_loadu_si256(out + k)) : r[k];
    }
    for (int row = 0; row < 8; ++row) Round(r[4 * row], r[4 * row + 1], r[4 * row + 2], r[4 * row + 3]);
    // Vector 4j + m holds words 2j and 2j + 1 of columns 2m and 2m + 1: halves regroup them.
    for (int m = 0; m < 4; ++m) {
        __m256i even[4], odd[4];
        for (int j = 0; j < 4; ++j) {
            // 0x20 joins the low halves of two vectors and 0x31 the high halves. With m = 1 and j
            // = 0 the inputs hold words 4 to 7 and 20 to 23, so `even` gets 4, 5, 20, 21 (column
            // 2) and `odd` gets 6, 7, 22, 23 (column 3).
            even[j] = _mm256_permute2x128_si256(r[8 * j + m], r[8 * j + 4 + m], 0x20);
            odd[j] = _mm256_permute2x128_si256(r[8 * j + m], r[8 * j + 4 + m], 0x31);
        }
        Round(even[0], even[1], even[2], even[3]);
        Round(odd[0], odd[1], odd[2], odd[3]);
        for (int j = 0; j < 4; ++j) {
            // The same two selections applied to `even` and `odd` put the words back in their row
            // order.
            r[8 * j + m] = _mm256_permute2x128_si256(even[j], odd[j], 0x20);
            r[8 * j + 4 + m] = _mm256_permute2x128_si256(even[j], odd[j], 0x31);
        }
    }
    for (int k = 0; k < 32; ++k) _mm256_storeu_si256(out + k, _mm256_xor_si256(keep[k], r[k]));
}

#undef LUDO_AVX2

}  // namespace avx2
#endif

bool HasVectorCode() {
#if defined(__x86_64__)
    // Asked at run time, because the AVX2 functions are compiled in whatever the processor, and
    // running them without support would fault.
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

void FillBlock(const Block& prev, const Block& ref, Block& next, bool accumulate, [[maybe_unused]] bool vectorised) {
#if defined(__x86_64__)
    if (vectorised) return avx2::FillBlock(prev, ref, next, accumulate);
#endif
    FillBlockPortable(prev, ref, next, accumulate);
}

void PutLe32(unsigned char* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Argon2's variable-length hash H'.
void LongHash(unsigned char* out, std::uint32_t outBytes, const unsigned char* in, std::size_t inBytes) {
    unsigned char length[4];
    PutLe32(length, outBytes);
    crypto_generichash_blake2b_state state;
    // Outputs of up to 64 bytes are a single digest of exactly that length; longer ones start from
    // a full 64-byte digest.
    const std::size_t first = outBytes <= 64 ? outBytes : 64;
    unsigned char v[64];
    crypto_generichash_blake2b_init(&state, nullptr, 0, first);
    crypto_generichash_blake2b_update(&state, length, sizeof length);
    crypto_generichash_blake2b_update(&state, in, inBytes);
    if (outBytes <= 64) {
        crypto_generichash_blake2b_final(&state, out, outBytes);
        return;
    }
    crypto_generichash_blake2b_final(&state, v, sizeof v);
    std::memcpy(out, v, 32);
    out += 32;
    std::uint32_t left = outBytes - 32;
    // Each digest is the input of the next but gives only its first 32 bytes; the last gives all
    // that is left, 33 to 64 bytes. For a 1024-byte block that is 32, then 29 rounds of 32, then
    // 64.
    while (left > 64) {
        crypto_generichash_blake2b(v, sizeof v, v, sizeof v, nullptr, 0);
        std::memcpy(out, v, 32);
        out += 32;
        left -= 32;
    }
    crypto_generichash_blake2b(out, left, v, sizeof v, nullptr, 0);
    sodium_memzero(v, sizeof v);
}

struct Layout {
    std::uint32_t blocks;   // the lane's length
    std::uint32_t segment;  // blocks per slice
};
// Rounds the memory down to whole slices, with at least two blocks in each: 19 KiB gives 16 blocks
// in segments of 4. Derive still hashes the unrounded figure, so 19 and 16 KiB yield different
// tags.
Layout LayoutFor(std::uint32_t memoryKiB) {
    const std::uint32_t blocks = std::max<std::uint32_t>(2 * kSlices, memoryKiB / kSlices * kSlices);
    return {blocks, blocks / kSlices};
}

// Where block `index` of the slice takes its reference, from its pseudo-random word.
std::uint32_t ReferenceIndex(const Layout& l, std::uint32_t pass, std::uint32_t slice, std::uint32_t index,
                             std::uint32_t pseudoRandom) {
    // Counts the blocks that may be referenced: those finished in this pass, or in later passes
    // the other three slices, plus this slice's own up to but excluding the immediate predecessor.
    // It must be at least 1, which is why the first slice starts at index 2.
    const std::uint32_t area =
        pass == 0 ? slice * l.segment + index - 1 : l.blocks - l.segment + index - 1;
    std::uint64_t relative = pseudoRandom;
    // Squaring favours recent blocks. With 16 blocks, pass 1, slice 1 and index 0, the area is 11
    // and starts at block 8: a word of 0 gives 10, block 18 % 16 = 2, while 2^31 gives 8, block 0.
    relative = relative * relative >> 32;
    relative = area - 1 - (area * relative >> 32);
    const std::uint32_t start = pass == 0 || slice == kSlices - 1 ? 0 : (slice + 1) * l.segment;
    return static_cast<std::uint32_t>((start + relative) % l.blocks);
}

void FillSegment(Block* memory, const Layout& l, std::uint32_t passes, std::uint32_t pass,
                 std::uint32_t slice, bool vectorised) {
    // Argon2id takes its references independently of the data in the first half of the first pass.
    const bool independent = pass == 0 && slice < kSlices / 2;
    Block zero{}, input{}, addresses{};
    if (independent) {
        input.v[0] = pass;
        input.v[1] = 0;  // the lane
        input.v[2] = slice;
        input.v[3] = l.blocks;
        input.v[4] = passes;
        input.v[5] = kTypeId;
    }
    auto nextAddresses = [&] {
        // Word 6 counts the address blocks, starting at 1. Each is the counter block mixed twice
        // against zeros and serves 128 references.
        ++input.v[6];
        FillBlock(zero, input, addresses, false, vectorised);
        FillBlock(zero, addresses, addresses, false, vectorised);
    };
    std::uint32_t first = 0;
    // Derive has already made blocks 0 and 1. Starting at 2 skips the refill at index 0, so the
    // first addresses are generated here.
    if (pass == 0 && slice == 0) {
        first = 2;
        if (independent) nextAddresses();
    }
    for (std::uint32_t i = first; i < l.segment; ++i) {
        const std::uint32_t current = slice * l.segment + i;
        // Block 0 is reached only from the second pass on, where its predecessor is the last block
        // of the pass before.
        const std::uint32_t previous = current == 0 ? l.blocks - 1 : current - 1;
        std::uint64_t pseudoRandom;
        if (independent) {
            if (i % kBlockWords == 0) nextAddresses();
            pseudoRandom = addresses.v[i % kBlockWords];
        } else {
            pseudoRandom = memory[previous].v[0];
        }
        // Only the low 32 bits choose the position; Argon2 uses the high half to choose a lane,
        // and there is just one.
        const auto ref = ReferenceIndex(l, pass, slice, i, static_cast<std::uint32_t>(pseudoRandom));
        FillBlock(memory[previous], memory[ref], memory[current], pass > 0, vectorised);
    }
}

// The encodings this workspace computes itself: one lane, a memory it keeps mapped, a tag
// that fits its buffer; libsodium checks the others.
std::optional<Argon2idString> OwnEncoding(std::string_view text) {
    auto fields = ParseArgon2idString(text);
    // The parser has already ensured at least one pass and 8 KiB, so Derive can then fail only for
    // want of memory.
    if (!fields || fields->lanes != 1 || fields->memoryKiB > kMaxMemoryKiB || fields->tag.size() > kMaxTagBytes)
        return std::nullopt;
    return fields;
}

}  // namespace

Argon2idWorkspace::Argon2idWorkspace(Code code)
    : vectorised_(code == Code::Fastest && HasVectorCode()) {
    EnsureSodium();
}

Argon2idWorkspace::~Argon2idWorkspace() {
    if (memory_) munmap(memory_, mappedBytes_);
}

bool Argon2idWorkspace::Reserve(std::size_t blocks) {
    // Rounded up to whole 2 MiB pages: 19456 blocks are 19 MiB and map 20 MiB. The mapping grows
    // but does not shrink.
    const std::size_t bytes = (blocks * sizeof(Block) + kHugePage - 1) / kHugePage * kHugePage;
    if (bytes <= mappedBytes_) return true;
    if (memory_) munmap(memory_, mappedBytes_);
    // Cleared before mapping again, so that after a failure the destructor does not unmap the old
    // range twice and a later call starts afresh.
    memory_ = nullptr;
    mappedBytes_ = 0;
    void* fresh = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (fresh == MAP_FAILED) return false;
    madvise(fresh, bytes, MADV_HUGEPAGE);  // fewer faults and TLB misses; fine if refused
    memory_ = fresh;
    mappedBytes_ = bytes;
    return true;
}

bool Argon2idWorkspace::Derive(std::string_view password, const unsigned char* salt, std::size_t saltBytes,
                               std::uint32_t passes, std::uint32_t memoryKiB, unsigned char* tag,
                               std::size_t tagBytes) {
    const Layout layout = LayoutFor(memoryKiB);
    if (passes < 1 || !Reserve(layout.blocks)) return false;
    auto* memory = static_cast<Block*>(memory_);

    unsigned char seed[64 + 8];
    unsigned char word[4];
    crypto_generichash_blake2b_state state;
    crypto_generichash_blake2b_init(&state, nullptr, 0, 64);
    auto put = [&](std::uint32_t value) {
        PutLe32(word, value);
        crypto_generichash_blake2b_update(&state, word, sizeof word);
    };
    // The order and width of these fields are fixed by Argon2; any change here gives hashes that
    // libsodium would not match.
    put(1);  // lanes
    put(static_cast<std::uint32_t>(tagBytes));
    put(memoryKiB);
    put(passes);
    put(kVersion);
    put(kTypeId);
    put(static_cast<std::uint32_t>(password.size()));
    crypto_generichash_blake2b_update(&state, reinterpret_cast<const unsigned char*>(password.data()),
                                      password.size());
    put(static_cast<std::uint32_t>(saltBytes));
    crypto_generichash_blake2b_update(&state, salt, saltBytes);
    put(0);  // no secret
    put(0);  // no associated data
    crypto_generichash_blake2b_final(&state, seed, 64);

    for (std::uint32_t b = 0; b < 2; ++b) {
        // The last eight bytes of the seed buffer, block number and lane, are what make the two
        // starting blocks differ.
        PutLe32(seed + 64, b);
        PutLe32(seed + 68, 0);  // the lane
        unsigned char bytes[sizeof(Block)];
        LongHash(bytes, sizeof bytes, seed, sizeof seed);
        std::memcpy(memory[b].v, bytes, sizeof bytes);
        sodium_memzero(bytes, sizeof bytes);
    }
    sodium_memzero(seed, sizeof seed);

    // Contents left by an earlier hash do no harm: the first pass overwrites without XOR and
    // refers only to blocks it has already written.
    for (std::uint32_t pass = 0; pass < passes; ++pass)
        for (std::uint32_t slice = 0; slice < kSlices; ++slice) FillSegment(memory, layout, passes, pass, slice, vectorised_);

    unsigned char last[sizeof(Block)];
    std::memcpy(last, memory[layout.blocks - 1].v, sizeof last);
    LongHash(tag, static_cast<std::uint32_t>(tagBytes), last, sizeof last);
    sodium_memzero(last, sizeof last);
    return true;
}

Result<std::string> Argon2idWorkspace::Hash(std::string_view password, const PasswordCost& cost) {
    const auto memoryKiB = cost.memLimitBytes / 1024;
    // These checks also make the narrowing to 32 bits below lossless.
    if (cost.opsLimit < 1 || cost.opsLimit > 0xffffffffu || memoryKiB < 8 || memoryKiB > kMaxMemoryKiB)
        return HashPassword(password, cost);  // libsodium's own answer, a refusal included
    Argon2idString fields{static_cast<std::uint32_t>(memoryKiB), static_cast<std::uint32_t>(cost.opsLimit), 1,
                          std::string(kSaltBytes, '\0'), std::string(kTagBytes, '\0')};
    auto* salt = reinterpret_cast<unsigned char*>(fields.salt.data());
    randombytes_buf(salt, fields.salt.size());
    if (!Derive(password, salt, fields.salt.size(), fields.passes, fields.memoryKiB,
                reinterpret_cast<unsigned char*>(fields.tag.data()), fields.tag.size()))
        return MakeError(ErrorCode::StorageFailure, "password hashing ran out of memory");
    return EncodeArgon2idString(fields);
}

bool Argon2idWorkspace::Verify(const std::string& encodedHash, std::string_view password) {
    const auto decoded = OwnEncoding(encodedHash);
    if (!decoded) return VerifyPassword(encodedHash, password);
    unsigned char tag[kMaxTagBytes];
    // If the memory cannot be mapped, the answer comes from VerifyPassword, so a shortage here is
    // not itself reported as a wrong password.
    if (!Derive(password, reinterpret_cast<const unsigned char*>(decoded->salt.data()), decoded->salt.size(),
                decoded->passes, decoded->memoryKiB, tag, decoded->tag.size()))
        return VerifyPassword(encodedHash, password);
    // Compares in constant time, so the duration does not tell how many leading bytes agree.
    const bool same = sodium_memcmp(tag, decoded->tag.data(), decoded->tag.size()) == 0;
    sodium_memzero(tag, sizeof tag);
    return same;
}

}  // namespace ludo::service
