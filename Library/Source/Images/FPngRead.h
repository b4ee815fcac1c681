/* The libpng side of PNG decoding, in C: libpng leaves an error by jumping out of its own frames
   (its error callback must not return), and no C++ frame may be jumped over or unwound through
   them. Each call below catches that jump itself and answers k_pngFailed, with libpng's text in
   `message`; the C++ side raises the engine error afterwards. */
#ifndef GLINTMOOR_IMAGES_FPNGREAD_H
#define GLINTMOOR_IMAGES_FPNGREAD_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

enum { k_pngOk = 0, k_pngFailed = 1 };

/* Reads up to count bytes into buffer; answers how many arrived. Must not throw. */
typedef size_t (*FPngReadFunction)(void* user, unsigned char* buffer, size_t count);

struct FPngRead {
    /* set by the caller */
    FPngReadFunction read;
    void* user;
    void* (*allocate)(size_t size); /* libpng's memory; null answers make libpng fail */
    void (*release)(void* block);
    int grayToAlpha; /* a grey image becomes white with the grey level as alpha */
    unsigned maximumSide; /* larger widths or heights are refused by libpng */
    int keepIndices; /* a palette image keeps one index byte per pixel and hands its palette over */

    /* results of fPngReadHeader */
    unsigned width;
    unsigned height;
    int bitDepth;
    int colorType;
    int interlace;
    int grayBecomesAlpha; /* the grey-to-alpha step applies to this image */
    int indexed; /* rows hold palette indices (keepIndices and a palette image) */
    int paletteSize;
    unsigned char palette[256][3]; /* red, green, blue */

    /* a read that came back short: fewer bytes than asked */
    int shortRead;
    size_t sizeRead;
    size_t sizeToRead;

    char message[256]; /* libpng's error text */

    void* png; /* libpng's read and information structures */
    void* info;
};

/* Creates the structures, reads the header and requests the transformations that give 8-bit
   B, G, R, A pixels. */
int fPngReadHeader(struct FPngRead* r);
/* Reads the image into `rows` (one pointer per PNG row) and the chunks after it. */
int fPngReadImage(struct FPngRead* r, unsigned char** rows);
/* Frees libpng's structures; safe to call at any point. */
void fPngReadDestroy(struct FPngRead* r);

#ifdef __cplusplus
}
#endif

#endif
