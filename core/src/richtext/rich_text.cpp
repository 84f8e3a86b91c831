/*
 * Converts a rich text, given as character bytes and a style blob, to djot markup. The entry point
 * parses the blob, trying a second reading of the bytes if the first does not parse, and hands the
 * result to a Converter. That decodes the embedded objects, gives each character a style, and
 * measures the usual size and indent. Only then can it cut the text into paragraphs, choose
 * heading levels and build the blocks that render_djot writes. Each stage reads members filled by
 * the stages before it, so their order in run() matters.
 */
#include "richtext/rich_text.h"

#include <algorithm>
#include <array>
#include <map>
#include <string_view>

#include "chessbase/text_decoding.h"
#include "richtext/djot.h"
#include "richtext/render_object.h"
#include "richtext/rich_object.h"
#include "text/utf8.h"
#include "text/white_space.h"
#include "text/windows1252.h"

namespace tavrik::richtext {

namespace {

// Stands in the text where an embedded object belongs; its position is the key into objects_.
constexpr char32_t kPlaceholder = 0x0004;
constexpr char32_t kParagraphEnd = 0x000D;

struct NamedColour {
  const char* name;
  uint32_t value;  // blue * 65536 + green * 256 + red
};

// The order is part of the data: a style's colour index selects an entry directly, and run_format
// recognises black by its being the first. Red is the low byte, so 0x000080 is maroon and 0x800000
// navy.
constexpr std::array<NamedColour, 16> kColours = {{
    {"black", 0x000000}, {"navy", 0x800000},  {"green", 0x008000},   {"teal", 0x808000},
    {"maroon", 0x000080}, {"purple", 0x800080}, {"olive", 0x008080},  {"silver", 0xC0C0C0},
    {"gray", 0x808080},  {"blue", 0xFF0000},  {"lime", 0x00FF00},    {"aqua", 0xFFFF00},
    {"red", 0x0000FF},   {"fuchsia", 0xFF00FF}, {"yellow", 0x00FFFF}, {"white", 0xFFFFFF},
}};

// The formatting a stretch of characters shares.
struct RunFormat {
  bool bold = false;
  bool italic = false;
  bool underline = false;
  std::string colour_name;   // one of the table's names, or empty
  std::string colour_value;  // "#rrggbb", or empty
  // Both views point at string literals, so they stay valid however the format is copied.
  std::string_view size_class;
  std::string_view font_class;
  // Kept apart from font_class because a "figurinecrr" font is classed as "mono" yet is still a
  // figurine font. Being part of the comparison, it also keeps such a run from merging with a
  // Courier one.
  bool figurine_font = false;

  bool operator==(const RunFormat&) const = default;
};

std::string lower_ascii(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// A heading drops bold and the size class, since its level already expresses them; italic,
// underline, colour and font remain. Without a known size for the style or for the body there is
// nothing to compare, and no size class is given.
RunFormat run_format(const CharStyle& st, bool heading, std::optional<uint32_t> body_size) {
  RunFormat f;
  f.bold = st.bold && !heading;
  f.italic = st.italic;
  f.underline = st.underline;
  if (!heading && st.size && body_size) {
    if (*st.size > *body_size) f.size_class = "large";
    if (*st.size < *body_size) f.size_class = "small";
  }
  // Index 0 and 0xFFFF both mean that the index names no colour, so the RGB value is consulted. An
  // index from 16 to 0xFFFE gives no colour, even when an RGB value is present.
  if (st.colour_index != 0 && st.colour_index != 0xFFFF) {
    if (st.colour_index < 16) f.colour_name = kColours[st.colour_index].name;
  } else if (st.rgb) {
    const auto [r, g, b] = *st.rgb;
    // Packed in the byte order of the table: r = 128, g = 0, b = 0 gives 0x000080 and so "maroon".
    const uint32_t value = uint32_t{b} << 16 | uint32_t{g} << 8 | r;
    const auto named = std::find_if(kColours.begin(), kColours.end(),
                                    [&](const NamedColour& c) { return c.value == value; });
    if (named == kColours.begin()) {
      // black is the default colour
    } else if (named != kColours.end()) {
      f.colour_name = named->name;
    } else {
      // A colour outside the table is written with two digits per channel: 18, 52, 86 becomes
      // "#123456".
      static constexpr char kHex[] = "0123456789abcdef";
      f.colour_value.push_back('#');
      for (const uint8_t channel : {r, g, b}) {
        f.colour_value.push_back(kHex[channel >> 4]);
        f.colour_value.push_back(kHex[channel & 15]);
      }
    }
  }
  const std::string font = lower_ascii(st.font);
  if (font.size() >= 7) {
    if (font.starts_with("courier")) {
      f.font_class = "mono";
    } else if (font.size() > 10 && font.starts_with("figurinecrr")) {
      f.font_class = "mono";
    } else if (font.starts_with("figurine")) {
      f.font_class = "figurine";
    }
  }
  f.figurine_font = font.size() > 7 && font.starts_with("figurine");
  return f;
}

// A list of one node, moved in (a braced list would copy it).
InlineList only(TextInline node) {
  InlineList list;
  list.push_back(std::move(node));
  return list;
}

// The most frequent of the counted values, the smaller one on a tie.
template <typename T>
std::optional<T> most_frequent(const std::map<T, uint64_t>& counts) {
  // The map runs from small to large and only a strictly higher count replaces the best, so with
  // 10 and 12 both counted five times 10 stays. An empty map gives nothing.
  std::optional<T> best;
  uint64_t best_count = 0;
  for (const auto& [value, count] : counts) {
    if (count > best_count) {
      best = value;
      best_count = count;
    }
  }
  return best;
}

// White space is measured in whole UTF-8 characters, so a cut never falls inside one.
void trim_plain(std::string& text, Edge edge) {
  if (edge == Edge::front) {
    size_t i = 0;
    while (i < text.size()) {
      const size_t n = white_space_len(text, i);
      if (n == 0) break;
      i += n;
    }
    text.erase(0, i);
  } else {
    // The view is trimmed at both ends, but only its end is used: for "  ab " it starts at 2 and
    // is 2 long, so the text is cut to 4 bytes and keeps its leading spaces.
    const std::string_view kept = trim_white_space(text);
    if (kept.empty()) {
      text.clear();
    } else {
      text.resize(static_cast<size_t>(kept.data() - text.data()) + kept.size());
    }
  }
}

// Trims at one edge; true when the list is left empty.
bool trim_list(InlineList& list, Edge edge) {
  // Nodes trimmed to nothing are counted from the chosen edge and erased together at the end. From
  // the front, " ", a bold " " and "a b" lose the first two nodes; "a b" keeps some text and ends
  // the loop.
  size_t dropped = 0;
  while (dropped < list.size()) {
    TextInline& node = edge == Edge::front ? list[dropped] : list[list.size() - 1 - dropped];
    const bool emptied = std::visit(
        [&](auto& n) {
          using T = std::decay_t<decltype(n)>;
          if constexpr (std::is_same_v<T, TextInline::Plain>) {
            trim_plain(n.text, edge);
            return n.text.empty();
          } else if constexpr (std::is_same_v<T, TextInline::Strong> || std::is_same_v<T, TextInline::Emphasis> ||
                               std::is_same_v<T, TextInline::Span>) {
            return trim_list(n.children, edge);
          } else {
            return false;  // links, pictures and chess spans stop the trimming
          }
        },
        node.value);
    if (!emptied) break;
    ++dropped;
  }
  const auto count = static_cast<std::ptrdiff_t>(dropped);
  if (edge == Edge::front) {
    list.erase(list.begin(), list.begin() + count);
  } else {
    list.erase(list.end() - count, list.end());
  }
  return list.empty();
}

// Serves one text and one run() call, because its tables and blocks only grow. It holds references
// to its arguments and pointers to the blob's styles, so the blob must outlive it and stay
// unchanged.
class Converter {
 public:
  Converter(const StyleBlob& blob, const TextTournament& tournament,
            const texts::AssetContext& assets)
      : blob_(blob), tournament_(tournament), assets_(assets) {}

  Result<std::string> run() {
    collect_objects();
    // Everything after this indexes style_of_ by character position, so a text that is not covered
    // exactly is refused here.
    if (!assign_styles()) return Status::input_error("runs do not cover the text");
    measure_body();
    // Both format tables are parallel to styles_, so an entry of style_of_ indexes either of them.
    body_formats_.reserve(styles_.size());
    heading_formats_.reserve(styles_.size());
    for (const CharStyle* st : styles_) {
      body_formats_.push_back(run_format(*st, false, body_size_));
      heading_formats_.push_back(run_format(*st, true, body_size_));
    }

    const std::u32string& text = blob_.text;
    std::vector<std::pair<size_t, size_t>> ranges;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); ++i) {
      if (text[i] == kParagraphEnd) {
        ranges.emplace_back(start, i);
        start = i + 1;
      }
    }
    // The text after the last paragraph end is a range too, even when empty: "a", end, "b", end
    // gives (0,1), (2,3) and (4,4). Empty ranges produce no block later.
    ranges.emplace_back(start, text.size());

    std::vector<std::optional<uint32_t>> sizes;
    sizes.reserve(ranges.size());
    std::vector<uint32_t> distinct;
    for (const auto& [s, e] : ranges) {
      sizes.push_back(heading_size(s, e));
      if (sizes.back()) distinct.push_back(*sizes.back());
    }
    // Heading levels are ranks among the distinct heading sizes, largest first, capped at 3: sizes
    // 20, 16, 14 and 13 become levels 1, 2, 3 and 3. All paragraphs must therefore be measured
    // before the first is converted.
    std::sort(distinct.begin(), distinct.end(), std::greater<>());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());

    for (size_t r = 0; r < ranges.size(); ++r) {
      uint8_t level = 0;
      if (sizes[r]) {
        // The search needs the same descending comparison as the sort above.
        const auto rank = std::lower_bound(distinct.begin(), distinct.end(), *sizes[r], std::greater<>()) -
                          distinct.begin();
        level = static_cast<uint8_t>(std::min<std::ptrdiff_t>(rank + 1, 3));
      }
      convert_paragraph(ranges[r].first, ranges[r].second, level != 0, level);
    }
    return render_djot(blocks_);
  }

 private:
  using StyleTable = std::vector<const CharStyle*>;

  // Anchors count characters from 1, so anchor 5 belongs to text index 4, and 0 means no anchor.
  // Records sharing an anchor keep their blob order, which decode_object_group expects. A group
  // that does not decode leaves no entry.
  void collect_objects() {
    std::map<uint64_t, std::vector<const RichObjectRecord*>> groups;
    for (const RichObjectRecord& r : blob_.objects) {
      if (r.anchor != 0) groups[uint64_t{r.anchor} - 1].push_back(&r);
    }
    for (const auto& [index, records] : groups) {
      if (std::optional<RichObject> o = decode_object_group(records)) objects_.emplace(index, std::move(*o));
    }
  }

  // Expands the runs into one style index per character. It returns false when a run names an
  // unknown style or when the run lengths do not add up to the text length.
  bool assign_styles() {
    std::map<uint16_t, uint32_t> by_id;
    for (const auto& [id, st] : blob_.char_styles) {
      // emplace keeps the first entry should an id occur twice.
      by_id.emplace(id, static_cast<uint32_t>(styles_.size()));
      styles_.push_back(&st);
    }
    const auto first_override = static_cast<uint32_t>(styles_.size());
    for (const CharStyle& st : blob_.overrides) styles_.push_back(&st);

    style_of_.reserve(blob_.text.size());
    for (const StyleRun& run : blob_.runs) {
      uint32_t index = 0;
      // Override numbers start at 1: with 3 named styles, override 2 is entry 3 + 2 - 1 = 4. Zero
      // or a number beyond the list falls back to the run's style id.
      if (run.override != 0 && run.override <= blob_.overrides.size()) {
        index = first_override + run.override - 1;
      } else {
        const auto it = by_id.find(run.style_id);
        if (it == by_id.end()) return false;
        index = it->second;
      }
      // Checked before the insert, so a huge run length cannot grow the table past the text.
      if (style_of_.size() + run.length > blob_.text.size()) return false;
      style_of_.insert(style_of_.end(), run.length, index);
    }
    return style_of_.size() == blob_.text.size();
  }

  // Finds the size and indent that most characters have, as the yardstick for headings, size
  // classes and indents. With 500 characters at size 10 and 40 at 14 the body size is 10.
  // Paragraph ends and placeholders are not counted, and styles without a size vote only on the
  // indent.
  void measure_body() {
    std::vector<uint64_t> per_style(styles_.size());
    for (size_t i = 0; i < blob_.text.size(); ++i) {
      const char32_t c = blob_.text[i];
      if (c != kParagraphEnd && c != kPlaceholder) ++per_style[style_of_[i]];
    }
    std::map<uint32_t, uint64_t> sizes;
    std::map<uint16_t, uint64_t> indents;
    for (size_t s = 0; s < styles_.size(); ++s) {
      if (per_style[s] == 0) continue;
      if (styles_[s]->size) sizes[*styles_[s]->size] += per_style[s];
      indents[styles_[s]->indent] += per_style[s];
    }
    body_size_ = most_frequent(sizes);
    base_indent_ = most_frequent(indents).value_or(0);
  }

  // A paragraph is a heading only when every visible character is larger than the body, and its
  // largest size then decides the level. With body size 10, characters at 14 and 16 give 16, while
  // a single one at 10 gives nothing. A style without a size counts as body size; a paragraph with
  // no visible character is no heading.
  std::optional<uint32_t> heading_size(size_t s, size_t e) const {
    if (!body_size_) return std::nullopt;
    std::optional<uint32_t> largest;
    for (size_t i = s; i < e; ++i) {
      const char32_t c = blob_.text[i];
      if (c == kPlaceholder || is_white_space(c)) continue;
      const uint32_t size = styles_[style_of_[i]]->size.value_or(*body_size_);
      if (size <= *body_size_) return std::nullopt;
      largest = std::max(largest.value_or(0), size);
    }
    return largest;
  }

  // Turns the collected characters into one node and empties the buffer for the next run. The
  // nesting is fixed: italic innermost, then bold, then the classed span, which is added only when
  // there is a class or a colour.
  void flush_run(std::string& buffer, const RunFormat& format, InlineList& inlines) {
    if (buffer.empty()) return;
    const chessbase::CbTextOptions options{.piece_letters = false, .running_text = !format.figurine_font};
    // ASCII holds no chess-font symbol, so the pass would return it unchanged.
    TextInline node{TextInline::Plain{is_ascii(buffer) ? buffer : chessbase::figurine_pass(buffer, options)}};
    buffer.clear();
    if (format.italic) node = TextInline{TextInline::Emphasis{only(std::move(node))}};
    if (format.bold) node = TextInline{TextInline::Strong{only(std::move(node))}};
    ClassList classes;
    if (!format.colour_name.empty()) classes.push_back(format.colour_name);
    if (format.underline) classes.emplace_back("underline");
    if (!format.size_class.empty()) classes.emplace_back(format.size_class);
    if (!format.font_class.empty()) classes.emplace_back(format.font_class);
    std::optional<std::string> color;
    if (!format.colour_value.empty()) color = format.colour_value;
    if (!classes.empty() || color) {
      node = TextInline{TextInline::Span{std::move(classes), only(std::move(node)), std::move(color)}};
    }
    inlines.push_back(std::move(node));
  }

  // Emits the collected nodes as one block, or nothing when trimming leaves none. The list is
  // reset at the end because the caller goes on filling it after a diagram or section break in
  // mid-paragraph.
  void finish_paragraph(bool heading, uint8_t level, const ClassList& classes, InlineList& inlines) {
    trim_paragraph_edge(inlines, Edge::front);
    trim_paragraph_edge(inlines, Edge::back);
    if (inlines.empty()) return;
    if (heading) {
      blocks_.push_back(TextBlock{TextBlock::Heading{classes, std::move(inlines), level}});
    } else {
      blocks_.push_back(TextBlock{TextBlock::Paragraph{classes, std::move(inlines)}});
    }
    inlines = {};
  }

  void convert_paragraph(size_t s, size_t e, bool heading, uint8_t level) {
    const std::u32string& text = blob_.text;
    ClassList classes;
    // The paragraph's first character decides its alignment and indent. The last range may start
    // at the very end of the text, where there is no character to ask.
    if (s < text.size()) {
      const CharStyle& st = *styles_[style_of_[s]];
      if (st.alignment == 1) classes.emplace_back("right");
      if (st.alignment == 2) classes.emplace_back("center");
      // Relative to the usual indent, so a text that is indented throughout gets no class.
      if (st.indent > base_indent_) classes.emplace_back("indent");
    }
    const std::vector<RunFormat>& formats = heading ? heading_formats_ : body_formats_;
    InlineList inlines;
    std::string buffer;
    bool open = false;
    uint32_t run_style = 0;
    for (size_t i = s; i < e; ++i) {
      const char32_t c = text[i];
      if (c == kPlaceholder) {
        // The text before the object has to become a node first, or it would end up after it.
        if (open) flush_run(buffer, formats[run_style], inlines);
        open = false;
        const auto it = objects_.find(i);
        // A placeholder without a decoded object leaves nothing behind.
        if (it == objects_.end()) continue;
        RenderedObject rendered = render_object(it->second, tournament_, assets_);
        if (auto* block = std::get_if<TextBlock>(&rendered)) {
          // A block object splits the paragraph: the text before it is closed as its own block,
          // and the text after it starts another with the same classes and level.
          finish_paragraph(heading, level, classes, inlines);
          blocks_.push_back(std::move(*block));
        } else {
          for (TextInline& node : std::get<InlineList>(rendered)) inlines.push_back(std::move(node));
        }
        continue;
      }
      const uint32_t st = style_of_[i];
      // Runs whose styles differ only in what RunFormat leaves out, such as the indent, continue
      // as one node. This avoids closing and reopening the same markup in the middle of a word.
      if (!open || (st != run_style && formats[st] != formats[run_style])) {
        if (open) flush_run(buffer, formats[run_style], inlines);
        open = true;
        run_style = st;
      }
      append_utf8(c, buffer);
    }
    if (open) flush_run(buffer, formats[run_style], inlines);
    finish_paragraph(heading, level, classes, inlines);
  }

  const StyleBlob& blob_;
  const TextTournament& tournament_;
  const texts::AssetContext& assets_;
  StyleTable styles_;               // the styles, then the override styles
  // Filled by assign_styles, after which it is exactly as long as the text.
  std::vector<uint32_t> style_of_;  // per character, into styles_
  std::vector<RunFormat> body_formats_;
  std::vector<RunFormat> heading_formats_;
  // Absent when no counted character has a size; there are then no headings and no size classes.
  std::optional<uint32_t> body_size_;
  uint16_t base_indent_ = 0;
  // Keyed by the text index of the placeholder.
  std::map<uint64_t, RichObject> objects_;
  std::vector<TextBlock> blocks_;
};

// One character per byte, so run lengths that count bytes fit this reading.
std::u32string windows1252_chars(std::span<const uint8_t> text) {
  std::u32string out;
  out.reserve(text.size());
  for (const uint8_t b : text) out.push_back(windows1252_code_point(b));
  return out;
}

}  // namespace

std::u32string utf8_or_windows1252_chars(std::span<const uint8_t> text) {
  const std::string_view bytes(reinterpret_cast<const char*>(text.data()), text.size());
  std::u32string out;
  out.reserve(text.size());
  for (size_t i = 0; i < bytes.size();) {
    // The start is remembered because next_utf8_char moves i past what it read. The bytes C3 A9
    // thus become one character, while a lone E9 goes through Windows-1252.
    const size_t at = i;
    const char32_t c = next_utf8_char(bytes, i);
    const auto b = static_cast<uint8_t>(bytes[at]);
    // A byte that starts no valid sequence is read alone.
    out.push_back(i == at + 1 && b >= 0x80 ? windows1252_code_point(b) : c);
  }
  return out;
}

void trim_paragraph_edge(InlineList& inlines, Edge edge) { trim_list(inlines, edge); }

Result<std::string> rich_text_to_djot(std::span<const uint8_t> text,
                                      std::span<const uint8_t> styles,
                                      const TextTournament& tournament,
                                      const texts::AssetContext& assets) {
  Result<StyleBlob> blob = parse_style_blob(windows1252_chars(text), styles);
  if (!blob) {
    // Some texts are UTF-8 although the format says Windows-1252: their runs count
    // characters, not bytes.
    std::u32string chars = utf8_or_windows1252_chars(text);
    // An equal count means that no bytes were joined into a longer sequence, so a second parse
    // would see the same characters and fail again.
    if (chars.size() == text.size()) return blob.status();
    Result<StyleBlob> retry = parse_style_blob(std::move(chars), styles);
    // When both readings fail, the error of the first one is reported.
    if (!retry) return blob.status();
    blob = std::move(retry);
  }
  return Converter(*blob, tournament, assets).run();
}

}  // namespace tavrik::richtext
