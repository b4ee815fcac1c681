// A screenful of text, about 2,000 glyphs in 40 lines of 50 characters with colour escapes and
// kerning, laid out per frame, and laid out and drawn per frame by the Direct3D 9 2D renderer on
// the graphics module's headless software device (begin scene, default 2D states, clear, the
// lines, end scene). The font is written by the font file writer: 95 ASCII glyphs of 8 x 12 in one
// atlas, a few hundred kerning pairs.
#include "Graph/FFont.h"
#include "Graph/FFontFile.h"
#include "MenuScreenSupport.h"
#include "Utilities/FMemoryStreambuf.h"
#include "Writers/FontFileWriter.h"

#include <string>
#include <vector>

namespace {

constexpr int k_lines = 40;
constexpr int k_columns = 50;

FFontRef benchFont() {
    FontFile file;
    file.divisor = 1;
    file.lineBox = {0, -12, 10, 3};
    file.secondBox = {0, -10, 10, 0};
    file.atlas.width = 95 * 10;
    file.atlas.height = 14;
    file.atlas.pixels.assign(static_cast<std::size_t>(file.atlas.width) * file.atlas.height, 0);
    for (int i = 0; i < 95; ++i) {
        const auto left = static_cast<std::int16_t>(i * 10 + 1);
        FontFileGlyph glyph{
            static_cast<std::uint16_t>(32 + i), {left, 1, static_cast<std::int16_t>(left + 8), 13}, 9, 0, -13};
        file.glyphs.push_back(glyph);
        for (int y = 1; y < 13; ++y)
            for (int x = left; x < left + 8; ++x)
                file.atlas.pixels[static_cast<std::size_t>(y) * file.atlas.width + x] = ((x + y) % 3) ? 255 : 96;
    }
    for (char16_t a = u'A'; a <= u'Z'; ++a)
        for (char16_t b = u'a'; b <= u'o'; ++b) file.kerning.push_back({a, b, -1});
    const std::vector<std::uint8_t> bytes = writeFontFile(file);
    FFontRef font = makeSharedPtr<FFont>();
    FMemoryStreambuf stream(bytes.data(), bytes.size());
    readFontFile(stream, *font);
    return font;
}

std::vector<FSharedPtr<FString>> screenText() {
    const std::u16string words[] = {u"Question", u"round",    u"\\c1\\spins\\c0\\", u"Big",    u"board",
                                    u"grumkin",  u"winnings", u"Contestant",        u"buzzes", u"in"};
    std::vector<FSharedPtr<FString>> lines;
    for (int i = 0; i < k_lines; ++i) {
        std::u16string text;
        for (int w = i; static_cast<int>(text.size()) < k_columns; ++w) text += words[w % 10] + u" ";
        lines.push_back(makeSharedString(text.substr(0, k_columns)));
    }
    return lines;
}

class TextScreen : public menubench::MenuDevice {
public:
    void layout() {
        for (int i = 0; i < k_lines; ++i) FFont::setupLine(m_lines[i], *m_font, k_colours, m_text[i], 0, 780, 1, 0);
    }
    void drawFrame() {
        frame([this](F2DRendererDX9& r) {
            layout();
            for (int i = 0; i < k_lines; ++i) r.drawText(m_font, m_lines[i], 0, {10, 5 + i * 15}, 1 << 30);
        });
    }
    std::size_t glyphs() const {
        std::size_t count = 0;
        for (const FTextLine& line : m_lines) count += line.glyphs.size();
        return count;
    }

private:
    static constexpr std::uint32_t k_colours[4] = {0xFFFFFFFFu, 0xFFFFD040u, 0xFF40FF40u, 0xFF000000u};
    FFontRef m_font = benchFont();
    std::vector<FSharedPtr<FString>> m_text = screenText();
    std::vector<FTextLine> m_lines = std::vector<FTextLine>(k_lines);
};

void TextLayoutScreen(benchmark::State& state) {
    TextScreen screen;
    for (auto _ : state) screen.layout();
    state.counters["glyphs"] = static_cast<double>(screen.glyphs());
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(TextLayoutScreen)->Unit(benchmark::kMicrosecond)->UseRealTime();

void TextLayoutAndDrawScreen(benchmark::State& state) {
    TextScreen screen;
    menubench::runFrames(state, screen);
    state.counters["glyphs"] = static_cast<double>(screen.glyphs());
}
BENCHMARK(TextLayoutAndDrawScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
