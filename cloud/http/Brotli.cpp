/*
 * Decompresses a brotli stream piece by piece and compares each piece with the expected text, so
 * the whole output is never gathered in one buffer.
 */
#include "cloud/http/Brotli.h"

#include <brotli/decode.h>

#include <memory>

namespace velquor::cloud {

bool brotli_decodes_to(std::string_view compressed, std::string_view original) {
    std::unique_ptr<BrotliDecoderState, void (*)(BrotliDecoderState*)> state(BrotliDecoderCreateInstance(nullptr, nullptr, nullptr),
                                                                             BrotliDecoderDestroyInstance);
    if (!state) return false;
    // Decoded in pieces and compared as it goes: a stream that would grow past the original stops at once.
    std::string piece(64 << 10, '\0');
    size_t in_left = compressed.size(), matched = 0;
    auto next_in = reinterpret_cast<const uint8_t*>(compressed.data());
    for (;;) {
        size_t out_left = piece.size();
        auto next_out = reinterpret_cast<uint8_t*>(piece.data());
        BrotliDecoderResult r = BrotliDecoderDecompressStream(state.get(), &in_left, &next_in, &out_left, &next_out, nullptr);
        const size_t got = piece.size() - out_left;
        // The length test comes first and keeps matched at or below original.size(), so the
        // subtraction can't wrap.
        if (got > original.size() - matched || std::string_view(piece.data(), got) != original.substr(matched, got)) return false;
        matched += got;
        // Bytes left after the end of the stream count as a mismatch.
        if (r == BROTLI_DECODER_RESULT_SUCCESS) return matched == original.size() && in_left == 0;
        // More input wanted with none left means a truncated stream; a full piece simply goes
        // round again.
        if (r == BROTLI_DECODER_RESULT_ERROR || (r == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && in_left == 0)) return false;
    }
}

}  // namespace velquor::cloud
