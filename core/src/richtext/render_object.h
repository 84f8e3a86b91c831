// An embedded object as document nodes: a diagram or a section break as a block of its
// own, everything else as inline nodes (possibly none, when the object yields nothing).
#pragma once

#include <variant>

#include "chessbase/texts/asset_context.h"
#include "richtext/document.h"
#include "richtext/rich_object.h"
#include "richtext/text_tournament.h"

namespace tavrik::richtext {

using RenderedObject = std::variant<TextBlock, InlineList>;

// A picture is copied into the asset folder here (see copy_picture).
RenderedObject render_object(const RichObject& object, const TextTournament& tournament,
                             const texts::AssetContext& assets);

}  // namespace tavrik::richtext
