#include "Stage/AGTexture.h"

#include <algorithm>

std::vector<AGTexture::Level> buildMipChain(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels) {
    std::vector<AGTexture::Level> levels;
    levels.push_back({width, height, std::move(pixels)});
    while (levels.back().width > 1 || levels.back().height > 1) {
        const AGTexture::Level& above = levels.back();
        AGTexture::Level next;
        next.width = std::max(above.width / 2, 1u);
        next.height = std::max(above.height / 2, 1u);
        next.bytes.resize(std::size_t{next.width} * next.height * 4);
        for (std::uint32_t y = 0; y < next.height; ++y)
            for (std::uint32_t x = 0; x < next.width; ++x)
                for (int c = 0; c < 4; ++c) {
                    unsigned sum = 0;
                    for (std::uint32_t dy = 0; dy < 2; ++dy)
                        for (std::uint32_t dx = 0; dx < 2; ++dx) {
                            const std::uint32_t sx = std::min(x * 2 + dx, above.width - 1);
                            const std::uint32_t sy = std::min(y * 2 + dy, above.height - 1);
                            sum += above.bytes[(std::size_t{sy} * above.width + sx) * 4 + c];
                        }
                    next.bytes[(std::size_t{y} * next.width + x) * 4 + c] = static_cast<std::uint8_t>((sum + 2) / 4);
                }
        levels.push_back(std::move(next));
    }
    return levels;
}

void AGTexture::Load(AGMemBuffer& buffer) {
    if (m_loaded) return;
    if (isPngPicture(buffer)) {
        m_png.assign(buffer.current(), buffer.current() + buffer.remaining());
    } else {
        AGRawPicture picture = readRawPicture(buffer);
        m_dxt1 = picture.dxt1;
        m_levels = buildMipChain(picture.width, picture.height, std::move(picture.pixels));
        if (m_dxt1) {
            for (Level& level : m_levels) {
                std::vector<std::uint8_t> blocks(dxt1Size(level.width, level.height));
                encodeDxt1(level.bytes.data(), level.width, level.height, level.width * 4, blocks.data(),
                           ((level.width + 3) / 4) * 8);
                level.bytes = std::move(blocks);
            }
        }
    }
    m_loaded = true;
}
