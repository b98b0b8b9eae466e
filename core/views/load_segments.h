// A binary load file (the $FF $FF files DOS loads with L or runs from the
// menu) as its segments: where each goes in memory, how long it is, and the
// RUN and INIT addresses it sets.
#pragma once

#include <cstdint>
#include <vector>

#include "core/views/rendered_view.h"

namespace brenvik {

// True when BYTES begin with $FF $FF and a first segment whose end lies not
// below its start.
bool LooksLikeLoadFile(const std::vector<std::uint8_t>& bytes);

// One line per segment ("  1  $2000-$20FF    256 bytes"), the INIT and RUN
// addresses set by the segments that write $02E2/$02E3 and $02E0/$02E1, and
// the RUN address in force at the end. A segment cut short, an end below its
// start or bytes after the last segment that make no segment stop the list
// with a note.
RenderedView RenderLoadSegments(const std::vector<std::uint8_t>& bytes);

}  // namespace brenvik
