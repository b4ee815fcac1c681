// The content builder: writes the placeholder content pack beside the program.
//   content_builder <output directory> <font directory>
#include "PackBuilder.h"

#include <cairo.h>

#include <exception>
#include <iostream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: content_builder <output directory> <font directory>\n";
        return 2;
    }
    try {
        content::buildPack(argv[1], argv[2]);
        cairo_debug_reset_static_data();
    } catch (const std::exception& e) {
        std::cerr << "content_builder: " << e.what() << "\n";
        return 1;
    }
    return 0;
}
