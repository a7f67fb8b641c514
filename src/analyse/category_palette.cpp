#include "analyse/category_palette.h"

std::string category_colour_safe(long category) {
    // blue, vermillion, bluish green, reddish purple, black, ochre, indigo, wine
    static const char* const palette[palette_size] = {"#0072b2", "#d55e00", "#009e73", "#cc79a7",
                                                      "#000000", "#a26400", "#332288", "#882255"};
    return palette[category % palette_size];
}

int category_marker(long category) {
    return static_cast<int>(category / palette_size % 4);
}
