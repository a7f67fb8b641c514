// Plain SVG pictures: self-contained, no scripts, no external fonts.
#pragma once

#include <string>
#include <vector>

#include "base/text_file.h"

// A picture is an OutputFile (text_file.h): written under a temporary name
// and published whole by close(). The analyser refuses an existing picture
// before any work (check_files_free).

// The picture's opening: its size, a white background and a title at
// (title_x, 22). The caller draws, then ends it with end_picture().
void begin_picture(OutputFile& file, double width, double height, double title_x,
                   const std::string& title);
void end_picture(OutputFile& file);

// Text fit for an SVG text element whatever its bytes: &, <, > and " escaped;
// invalid UTF-8, control characters (C0, DEL, C1) and U+FFFE/U+FFFF replaced
// by U+FFFD, one for each invalid byte.
std::string svg_text(const std::string& text);

// About `count` round tick values (1, 2 or 5 times a power of ten) covering
// low..high.
std::vector<double> nice_ticks(double low, double high, int count);
