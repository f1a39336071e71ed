// SHA-256 against the published test vectors (FIPS 180-4's examples and the
// million 'a's), and fed in pieces that straddle its 64-byte blocks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/files/sha256.h"

namespace tintaro::host {
namespace {

std::span<const uint8_t> bytesOf(const std::string &text) {
    return {reinterpret_cast<const uint8_t *>(text.data()), text.size()};
}

TEST(Sha256, KnownVectors) {
    const struct {
        std::string message, digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqr"
         "lmnopqrsmnopqrstnopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(sha256Hex(bytesOf(c.message)), c.digest) << c.message.size() << " bytes";
}

// Lengths around the padding's edge (55, 56, 64 bytes) and pieces of every
// size give the digest of the whole.
TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
    std::string message;
    for (int i = 0; i < 300; ++i)
        message += static_cast<char>(i * 7 + 3);
    for (const std::size_t length : {55, 56, 63, 64, 65, 119, 120, 300}) {
        const std::string whole = message.substr(0, length);
        const std::string expected = sha256Hex(bytesOf(whole));
        for (const std::size_t piece : {1, 3, 63, 64, 65}) {
            Sha256 hash;
            for (std::size_t at = 0; at < whole.size(); at += piece)
                hash.update(bytesOf(whole.substr(at, piece)));
            EXPECT_EQ(hash.hexDigest(), expected) << length << " bytes in pieces of " << piece;
        }
    }
    EXPECT_EQ(sha256Hex(bytesOf(std::string(56, 'a'))),
              "b35439a4ac6f0948b6d6f9e3c6af0f5f590ce20f1bde7090ef7970686ec6738a");
}

} // namespace
} // namespace tintaro::host
