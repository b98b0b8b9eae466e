// The fonts the windows are designed in, mapped to the fonts Linux has.
#pragma once

namespace brenvik {

// Lets a request for "Arial" or "Courier New" find its metric twin (Liberation
// Sans, Liberation Mono: the same width for every character), so that texts
// fit the places designed for them. Without the mapping Qt falls back to its
// default face, which is wider. Affects the whole program; calling it again
// changes nothing.
void MapDesignFontsToMetricTwins();

}  // namespace brenvik
