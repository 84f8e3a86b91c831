// The annotation file (.cba) of a classic ChessBase database: one record per game, a
// 14-byte head and typed items, each tied to a move number, decoded into the shared
// annotation model.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "chessbase/annotation_model.h"

namespace tavrik::chessbase {

inline constexpr size_t kCbaRecordHeadSize = 14;
inline constexpr size_t kCbaItemHeadSize = 6;

// The annotations of the record at `offset` (the game's .cba offset; 0 means none).
// Nothing for a missing, short or damaged record head, or when nothing usable was found.
std::optional<GameAnnotations> cba_game_annotations(std::span<const uint8_t> cba, uint64_t offset);

// The item of one stored annotation, or nothing for an unknown, short or malformed one.
// Byte payloads of the result point into `payload`.
std::optional<AnnotationItem> decode_cba_item(uint8_t type, std::span<const uint8_t> payload);

// A length-prefixed quotation string at `pos` (length byte, text, one more byte), decoded;
// `pos` moves past it. Nothing when it does not fit in `payload`.
std::optional<std::string> read_quotation_string(std::span<const uint8_t> payload, size_t& pos);

// "Last,First" and the like as "Last, First"; a lone part alone; all trimmed.
std::string normalize_comma_name(std::string_view text);

// The u32 at `at`, most significant byte first; the caller guarantees four bytes.
uint32_t read_be_u32(std::span<const uint8_t> bytes, size_t at);

}  // namespace tavrik::chessbase
