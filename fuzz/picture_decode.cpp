// A picture file (BMP, TGA, PNG, JPEG, DDS) decoded as textures are, then its mip chain and a
// resampling built from the pixels.
#include "FuzzSupport.h"
#include "d3dx/ImageDecode.h"

#include <string>
#include <utility>

VANDREL_FUZZ_QUIET()

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    ImageDecode::Info info;
    const bool known = ImageDecode::ReadInfo(data, size, info, error);
    ImageDecode::Image image;
    if (!ImageDecode::Decode(data, size, image, error))
        return 0;
    if (!known || image.info.width != info.width || image.info.height != info.height ||
        image.pixels.size() != size_t(image.info.width) * size_t(image.info.height))
        __builtin_trap();   // decoded pixels that disagree with the header read first
    int w = image.info.width, h = image.info.height;
    std::vector<uint32_t> level = image.pixels;
    while ((w > 1 || h > 1) && w * h > 1)
    {
        level = ImageDecode::HalfSize(level, w, h);
        w = w > 1 ? w / 2 : 1;
        h = h > 1 ? h / 2 : 1;
    }
    if (image.info.width <= 512 && image.info.height <= 512)
        ImageDecode::Resample(std::move(image.pixels), image.info.width, image.info.height, 64, 32);
    return 0;
}
