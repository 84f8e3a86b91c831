// One language version of a ChessBase guiding text in rich-text form (Windows-1252 text
// bytes and their style blob) converted to djot: paragraphs and headings from the text's
// line ends and font sizes, bold, italic, coloured and classed runs from its character
// styles, and its embedded objects (diagrams, games, pictures, links) in their places.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "base/status.h"
#include "chessbase/texts/asset_context.h"
#include "richtext/document.h"
#include "richtext/style_blob.h"
#include "richtext/text_tournament.h"

namespace tavrik::richtext {

// The djot text, or the blob's error message (the first one when the UTF-8 retry fails
// too) or "runs do not cover the text". Pictures are copied as the assets say.
Result<std::string> rich_text_to_djot(std::span<const uint8_t> text,
                                      std::span<const uint8_t> styles,
                                      const TextTournament& tournament,
                                      const texts::AssetContext& assets);

// The text bytes as characters: UTF-8, each byte outside a valid sequence read alone as
// Windows-1252.
std::u32string utf8_or_windows1252_chars(std::span<const uint8_t> text);

// Leading (front) or trailing white space removed from a paragraph's inline list; nodes
// left empty are dropped. Links, pictures and chess spans stop the trimming.
enum class Edge : uint8_t { front, back };
void trim_paragraph_edge(InlineList& inlines, Edge edge);

}  // namespace tavrik::richtext
