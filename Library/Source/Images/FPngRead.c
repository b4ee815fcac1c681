/*
 * Wraps libpng so that its errors end as return codes. The caller's struct is handed to libpng as
 * error, memory and read context, which is how the callbacks reach the caller's functions and
 * leave results behind. The header call creates libpng's structures and fixes the row format, the
 * image call fills the rows, and the destroy call is needed after success and failure alike.
 */
#include "Images/FPngRead.h"

#include <png.h>
#include <string.h>

static void onError(png_structp png, png_const_charp text) {
    struct FPngRead* r = (struct FPngRead*)png_get_error_ptr(png);
    /* strncpy leaves no terminator when the text fills the buffer, so the last byte is set by
       hand. */
    strncpy(r->message, text ? text : "", sizeof r->message - 1);
    r->message[sizeof r->message - 1] = '\0';
    png_longjmp(png, 1);
}

/* Without a callback libpng would use its default handler for warnings; here they are dropped and
   decoding goes on. */
static void onWarning(png_structp png, png_const_charp text) {
    (void)png;
    (void)text;
}

static png_voidp onAllocate(png_structp png, png_alloc_size_t size) {
    struct FPngRead* r = (struct FPngRead*)png_get_mem_ptr(png);
    return r->allocate(size);
}

static void onFree(png_structp png, png_voidp block) {
    struct FPngRead* r = (struct FPngRead*)png_get_mem_ptr(png);
    r->release(block);
}

static void onRead(png_structp png, png_bytep buffer, png_size_t count) {
    struct FPngRead* r = (struct FPngRead*)png_get_io_ptr(png);
    const size_t n = r->read(r->user, buffer, count);
    if (n < count) {
        /* The counts are stored first because png_error does not return; it ends in onError, which
           jumps away. */
        r->shortRead = 1;
        r->sizeRead = n;
        r->sizeToRead = count;
        png_error(png, "short read");
    }
}

int fPngReadHeader(struct FPngRead* r) {
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, r, onError, onWarning, r, onAllocate, onFree);
    if (!png) {
        strcpy(r->message, "png_create_read_struct_2 (NULL)");
        return k_pngFailed;
    }
    /* Stored at once, so that fPngReadDestroy can free it even if the next allocation fails. */
    r->png = png;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        strcpy(r->message, "png_create_info_struct (NULL)");
        return k_pngFailed;
    }
    r->info = info;
    /* Errors in the libpng calls below land here. The locals png and info are not changed
       afterwards, so they stay valid after a jump. */
    if (setjmp(png_jmpbuf(png))) return k_pngFailed;

    png_set_read_fn(png, r, onRead);
    /* Must precede png_read_info, which checks the limits while it reads the header. */
    png_set_user_limits(png, r->maximumSide, r->maximumSide);
    png_read_info(png, info);
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colorType = 0, interlace = 0, compression = 0, filter = 0;
    png_get_IHDR(png, info, &width, &height, &bitDepth, &colorType, &interlace, &compression, &filter);
    r->width = width;
    r->height = height;
    r->bitDepth = bitDepth;
    r->colorType = colorType;
    r->interlace = interlace;

    r->grayBecomesAlpha = 0;
    r->indexed = 0;
    r->paletteSize = 0;
    if (r->keepIndices && colorType == PNG_COLOR_TYPE_PALETTE) {
        png_colorp entries = NULL;
        int count = 0;
        if (png_get_PLTE(png, info, &entries, &count) && entries) {
            if (count > 256) count = 256;
            for (int i = 0; i < count; ++i) {
                r->palette[i][0] = entries[i].red;
                r->palette[i][1] = entries[i].green;
                r->palette[i][2] = entries[i].blue;
            }
            r->paletteSize = count;
        }
        /* Gives each index its own byte: at 4 bits, the byte 0x31 becomes 3 and 1. */
        if (bitDepth < 8) png_set_packing(png);
        r->indexed = 1;
        png_set_interlace_handling(png);
        png_read_update_info(png, info);
        return k_pngOk;
    }
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_expand(png);
    if (colorType == PNG_COLOR_TYPE_GRAY) {
        if (bitDepth < 8) png_set_expand(png);
        png_set_gray_to_rgb(png);
        /* Applies to plain grey only; grey with an alpha channel keeps its own alpha. */
        r->grayBecomesAlpha = r->grayToAlpha;
    }
    if (colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        if (bitDepth < 8) png_set_expand(png);
        png_set_gray_to_rgb(png);
    }
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_expand(png);
    png_set_swap(png);
    if (bitDepth > 8) png_set_strip_16(png);
    /* Adds opaque alpha only where no alpha channel exists, so each pixel ends as four bytes, as
       the caller's stride expects. */
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    /* Applies the transformations requested above, so it has to come after all of them. */
    png_read_update_info(png, info);
    return k_pngOk;
}

int fPngReadImage(struct FPngRead* r, unsigned char** rows) {
    png_structp png = (png_structp)r->png;
    /* The jump target set in fPngReadHeader died when that function returned, so a new one is
       needed here. */
    if (setjmp(png_jmpbuf(png))) return k_pngFailed;
    png_read_image(png, rows);
    /* Consumes the chunks up to the end of the PNG, leaving the input where a trailer would start.
       An error here fails the image even though its rows are filled. */
    png_read_end(png, (png_infop)r->info);
    return k_pngOk;
}

void fPngReadDestroy(struct FPngRead* r) {
    png_structp png = (png_structp)r->png;
    png_infop info = (png_infop)r->info;
    if (png) png_destroy_read_struct(&png, info ? &info : NULL, NULL);
    /* Cleared pointers make a second call do nothing. */
    r->png = NULL;
    r->info = NULL;
}
