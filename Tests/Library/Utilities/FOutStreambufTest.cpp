#include "Support/Engine/ArchiveTesting.h"
#include "Utilities/FOutStreambuf.h"

#include <gtest/gtest.h>

using archivetest::expectEngineError;

namespace {

// Collects what is written, through a small put area; refuses bytes past `limit`.
class StringOut : public FOutStreambuf {
public:
    explicit StringOut(std::size_t limit) : m_limit(limit) { setp(m_area, m_area + sizeof m_area); }
    void start() override {}
    std::string text() {
        sync();
        return m_text;
    }

protected:
    int_type overflow(int_type c) override {
        sync();
        if (traits_type::eq_int_type(c, traits_type::eof())) return 0;
        if (m_text.size() >= m_limit) return traits_type::eof();
        m_text.push_back(traits_type::to_char_type(c));
        ++m_written;
        return c;
    }
    int sync() override {
        m_text.append(pbase(), pptr());
        m_written += pptr() - pbase();
        setp(m_area, m_area + sizeof m_area);
        return 0;
    }

private:
    char m_area[3];
    std::string m_text;
    std::size_t m_limit;
};

TEST(FOutStreambuf, WritesBigEndianValues) {
    StringOut out(100);
    out.writeU8(0x81);
    out.writeS8(-2);
    out.writeU16(0x1234);
    out.writeS16(-2);
    out.writeU32(0x89ABCDEFu);
    out.writeS32(-3);
    EXPECT_EQ(out.position(), 14);
    EXPECT_EQ(out.text(), std::string("\x81\xFE\x12\x34\xFF\xFE\x89\xAB\xCD\xEF\xFF\xFF\xFF\xFD", 14));
}

TEST(FOutStreambuf, RefusedByteRaises) {
    StringOut out(3);
    out.writeU16(1);
    expectEngineError([&] { out.writeU16(2); }, "\n\nval == eof");
}

}  // namespace
