// Walks one game's movetext and hands its events to a handler: SAN moves, null moves,
// variations, comments with their place, NAGs. It knows no chess; the handler does.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "pgn/find_byte.h"
#include "pgn/movetext_token.h"
#include "text/utf8.h"

namespace tavrik {

// The events of a walk, as no-ops. A handler derives from it and hides the ones it needs;
// the walker is a template, so the calls are resolved at compile time.
struct MovetextHandler {
  // false: comments are skipped without being decoded, and on_comment is never called.
  bool wants_comments() const { return true; }
  void on_begin_variation() {}  // after the depth grew
  void on_end_variation() {}    // after the depth shrank (it stays at 0 when no variation is open)
  // Decoded, trimmed, never empty; starting: before the first move, or right after '(' or ')'.
  void on_comment(std::string_view /*text*/, bool /*starting*/) {}
  void on_nag(uint8_t /*nag*/) {}  // for the last move
  // false: the game failed; the walk hands out nothing more.
  bool on_move(std::string_view /*san*/, uint32_t /*depth*/) { return true; }
  void on_null_move(uint32_t /*depth*/) {}
};

// Decodes and trims a comment's bytes; empty when nothing is left. Decoding happens in
// scratch only when the bytes are not valid UTF-8.
std::string_view comment_text_general(std::string_view bytes, std::string& scratch);

inline std::string_view comment_text(std::string_view bytes, std::string& scratch) {
  // ASCII blanks go first whatever the rest; what is left needs neither decoding nor
  // Unicode blanks when it is ASCII (the usual clock and eval commands).
  auto blank = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
  size_t b = 0, e = bytes.size();
  while (b < e && blank(bytes[b])) ++b;
  while (e > b && blank(bytes[e - 1])) --e;
  const std::string_view inner = bytes.substr(b, e - b);
  return is_ascii(inner) ? inner : comment_text_general(inner, scratch);
}

// Move numbers ("12.", "3...") are the commonest tokens after moves; dropped without a call.
inline bool is_move_number_token(std::string_view t) {
  size_t i = 0;
  while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
  if (i == 0 || i == t.size()) return false;  // digits only goes the general way
  while (i < t.size() && t[i] == '.') ++i;
  return i == t.size();
}

namespace movetext_detail {

enum ByteClass : uint8_t { kToken = 0, kSkip, kNag, kOpen, kClose, kLineComment, kBraceComment, kStray };

struct ByteTables {
  ByteClass start[256];
  bool ends_token[256];
};

constexpr ByteTables make_tables() {
  ByteTables t{};
  for (int i = 0; i < 256; ++i) {
    t.start[i] = kToken;
    t.ends_token[i] = false;
  }
  for (unsigned char c : {'\t', '\n', '\r', ' ', ','}) t.start[c] = kSkip;
  t.start[static_cast<unsigned char>('$')] = kNag;
  t.start[static_cast<unsigned char>('(')] = kOpen;
  t.start[static_cast<unsigned char>(')')] = kClose;
  t.start[static_cast<unsigned char>(';')] = kLineComment;
  t.start[static_cast<unsigned char>('{')] = kBraceComment;
  t.start[static_cast<unsigned char>('}')] = kStray;
  for (unsigned char c : {'\t', '\n', '\r', ' ', '(', ')', ',', ';', '{', '}'}) t.ends_token[c] = true;
  return t;
}

inline constexpr ByteTables kTables = make_tables();

}  // namespace movetext_detail

// Walks `movetext`; `scratch` holds decoded comments that were not valid UTF-8.
template <typename Handler>
void walk_movetext(std::string_view movetext, Handler& handler, std::string& scratch) {
  using namespace movetext_detail;
  const char* p = movetext.data();
  const char* const end = p + movetext.size();
  uint32_t depth = 0;
  bool at_start = true;
  const bool comments = handler.wants_comments();

  while (p < end) {
    const ByteClass kind = kTables.start[static_cast<unsigned char>(*p)];
    // Tested in order of frequency: conditional branches predict far better here than one
    // jump table.
    if (kind == kSkip) {
      ++p;
      continue;
    }
    if (kind == kToken) {
      const char* begin = p;
      unsigned any = static_cast<unsigned char>(*p);
      ++p;
      while (p < end && !kTables.ends_token[static_cast<unsigned char>(*p)]) any |= static_cast<unsigned char>(*p++);
      const std::string_view text(begin, static_cast<size_t>(p - begin));
      if (any < 0x80 && is_plain_san_ascii_token(text)) {
        at_start = false;
        if (!handler.on_move(text, depth)) return;
        continue;
      }
      if (is_move_number_token(text)) continue;
      const MovetextToken tok = read_movetext_token(text);
      switch (tok.kind) {
        case MovetextToken::Kind::kNothing:
          continue;
        case MovetextToken::Kind::kGlyph:
          if (!at_start) handler.on_nag(tok.nags[0]);
          continue;
        case MovetextToken::Kind::kNullMove:
          at_start = false;
          handler.on_null_move(depth);
          break;
        case MovetextToken::Kind::kMove:
          at_start = false;
          if (!handler.on_move(tok.san, depth)) return;
          break;
      }
      for (uint8_t k = 0; k < tok.nag_count; ++k) handler.on_nag(tok.nags[k]);
      continue;
    }
    if (kind == kBraceComment || kind == kLineComment) {
      const char close = kind == kLineComment ? '\n' : '}';
      ++p;
      const char* found = find_byte(p, end, close);
      const char* stop = found != nullptr ? found : end;
      const std::string_view bytes(p, static_cast<size_t>(stop - p));
      // The LF after a ';' comment is skipped as a separator; the '}' is passed over.
      p = close == '}' && stop < end ? stop + 1 : stop;
      if (comments) {
        const std::string_view text = comment_text(bytes, scratch);
        if (!text.empty()) handler.on_comment(text, at_start);
      }
      continue;
    }
    ++p;
    if (kind == kOpen) {
      ++depth;
      at_start = true;
      handler.on_begin_variation();
    } else if (kind == kClose) {
      if (depth > 0) --depth;
      at_start = true;
      handler.on_end_variation();
    } else if (kind == kNag) {
      const char* digits = p;
      uint32_t value = 0;
      while (p < end && *p >= '0' && *p <= '9') {
        // Saturates: any run above 255 is dropped, however long.
        if (value <= 255) value = value * 10 + static_cast<uint32_t>(*p - '0');
        ++p;
      }
      if (p != digits && value <= 255 && !at_start) handler.on_nag(static_cast<uint8_t>(value));
    }
    // kStray: a '}' outside a comment is passed over.
  }
}

template <typename Handler>
void walk_movetext(std::string_view movetext, Handler& handler) {
  std::string scratch;
  walk_movetext(movetext, handler, scratch);
}

}  // namespace tavrik
