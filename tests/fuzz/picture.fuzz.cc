// Arbitrary bytes as a picture (PNG or JPEG): the structure and size checks,
// then SDL_image with libpng or libjpeg, then the conversion to our pixels.
#include "FuzzTarget.h"
#include "platform/render/Image.h"
#include <span>
#include <string>

PB_FUZZ_TARGET(picture) {
    std::string error;
    pb::Image img = pb::Image::Decode(std::as_bytes(std::span<const uint8_t>(data, size)), "fuzz.png", error);
    if (!img.Empty()) (void)img.Pixel(img.Width() - 1, img.Height() - 1);
}
