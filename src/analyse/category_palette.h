// Colours and marker shapes for categories in a picture, safe for readers
// with a colour-vision deficiency and legible as text on white: the
// Okabe-Ito colours (orange darkened to ochre; sky blue and yellow, too light
// for text, left out) and two of Paul Tol's, each with a contrast of at
// least 3:1 against white by the WCAG formula.
#pragma once

#include <string>

// The number of colours before they repeat.
constexpr long palette_size = 8;

// The colour of category c (from 0), "#rrggbb"; c and c + palette_size share one.
std::string category_colour_safe(long category);

// The marker of category c, so that categories sharing a colour differ in
// shape: 0 circle, 1 square, 2 triangle, 3 diamond (then round again).
int category_marker(long category);
