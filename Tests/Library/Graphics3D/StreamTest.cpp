/*
 * Tests file streams in their three ways of reading: at once without a listener, as one overlapped
 * read, and in chunks that the stream manager keeps going. Overlapped completions reach this
 * thread only while it waits alertably, so the tests alternate such waits with calls to the
 * manager's service method. A listener records the outcome, which has to arrive exactly once
 * whether the read succeeds or fails. Streams opened through the manager are closed through it as
 * well.
 */
#include "Graphics3D/StreamManager.h"

#include "Graphics3DTestSupport.h"

#include "Win32/Kernel.h"

#include <cstring>

namespace {

using g3dtest::Graphics3DTest;

// Counts its calls besides keeping the last result, so a completion that is reported twice shows
// up.
struct Recorder : ReadCompletionListener {
    void onReadDone(std::uint32_t e, std::uint32_t b) override {
        ++calls;
        error = e;
        bytes = b;
    }
    int calls = 0;
    std::uint32_t error = 0, bytes = 0;
};

// Runs the completions that wait for this thread.
void runCompletions() {
    // SleepEx returns WAIT_IO_COMPLETION when it has run a completion, so the loop drains those
    // already queued. The 20 ms wait then gives a read still in flight time to finish, and the
    // last loop picks up what arrived with it.
    while (SleepEx(0, TRUE) == WAIT_IO_COMPLETION) {}
    SleepEx(20, TRUE);
    while (SleepEx(0, TRUE) == WAIT_IO_COMPLETION) {}
}

std::string bytes(std::size_t n) {
    std::string out(n, '\0');
    // The pattern repeats only after 256 bytes, so a 300-byte chunk stored at the wrong chunk
    // offset would not match.
    for (std::size_t i = 0; i < n; ++i) out[i] = static_cast<char>(i * 7 + 1);
    return out;
}

class FileStreamTest : public Graphics3DTest {};

TEST_F(FileStreamTest, ReadsWholeFilesAndLittleEndianValues) {
    // The length is given because the data holds zero bytes, which would otherwise end the string
    // early. It splits into 4 + 2 + 4 + 1 = 11 bytes.
    const std::string name = file("values.bin", std::string("\x01\x02\x03\x04\x05\x06\x00\x00\x80\x3f\x07", 11));
    FileStream stream;
    EXPECT_EQ(stream.cursor(), nullptr);
    ASSERT_TRUE(stream.open(name.c_str(), 0, nullptr));
    EXPECT_FALSE(stream.open(name.c_str(), 0, nullptr));  // already open
    EXPECT_EQ(stream.size(), 11u);
    ASSERT_TRUE(stream.readAll());
    EXPECT_FALSE(stream.readAll());  // a read was started already
    EXPECT_EQ(stream.readU32(), 0x04030201u);
    EXPECT_EQ(stream.readU16(), 0x0605u);
    EXPECT_EQ(stream.readFloat(), 1.0f);  // bytes 0, 0, 0x80, 0x3f
    EXPECT_EQ(stream.readU8(), 7u);
    // Seeking and skipping stop at the end of the file.
    EXPECT_EQ(stream.seek(100), 11u);
    EXPECT_EQ(stream.seek(2), 2u);
    EXPECT_EQ(stream.skip(100), stream.buffer() + 11);
    // A value past the end is the format error naming the file, not a read past the buffer.
    g3dtest::expectFormatError([&] { stream.readU8(); }, "values.bin");
    stream.close();
    EXPECT_FALSE(stream.isOpen());
    EXPECT_EQ(stream.size(), 0u);
}

TEST_F(FileStreamTest, RefusesMissingFilesAndChunksWithoutListener) {
    FileStream stream;
    EXPECT_FALSE(stream.open(path("missing.bin").c_str(), 0, nullptr));
    const std::string name = file("a.bin", "abcd");
    // The file exists here, so the refusal comes from asking for chunks with no listener to report
    // to.
    EXPECT_FALSE(stream.open(name.c_str(), 2, nullptr));
    EXPECT_EQ(StreamManager::instance().open(path("missing.bin").c_str(), 4, nullptr), nullptr);
}

TEST_F(FileStreamTest, OverlappedWholeReadCompletesInTheAlertableWait) {
    const std::string content = bytes(5000);
    const std::string name = file("whole.bin", content);
    Recorder listener;
    FileStream* stream = StreamManager::instance().open(name.c_str(), 0, &listener);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(StreamManager::instance().pendingCount(), 0u);  // whole-file streams are not serviced
    ASSERT_TRUE(stream->readAll());
    runCompletions();
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(listener.error, 0u);
    EXPECT_EQ(listener.bytes, 5000u);
    EXPECT_EQ(std::memcmp(stream->buffer(), content.data(), content.size()), 0);
    StreamManager::instance().close(stream);
}

TEST_F(FileStreamTest, ChunkedReadIsServicedUntilTheWholeFileIsIn) {
    const std::string content = bytes(1000);
    const std::string name = file("chunks.bin", content);
    Recorder listener;
    StreamManager& manager = StreamManager::instance();
    FileStream* stream = manager.open(name.c_str(), 300, &listener);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(manager.pendingCount(), 1u);
    ASSERT_TRUE(stream->readAll());
    // 1000 bytes in chunks of 300 take four reads: 300, 300, 300 and 100. The limit of 20 rounds
    // makes a stalled read fail the checks below instead of hanging.
    for (int round = 0; round < 20 && listener.calls == 0; ++round) {
        runCompletions();
        manager.service();
    }
    EXPECT_EQ(listener.calls, 1);
    EXPECT_EQ(listener.error, 0u);
    EXPECT_EQ(listener.bytes, 1000u);
    EXPECT_EQ(manager.pendingCount(), 0u);
    // The last chunk was shorter: nothing beyond the file was written.
    EXPECT_EQ(std::memcmp(stream->buffer(), content.data(), content.size()), 0);
    stream->seek(0);
    EXPECT_EQ(stream->readU8(), 1u);
    manager.close(stream);
}

TEST_F(FileStreamTest, FailedChunkIsReportedNotLeftPending) {
    const std::string name = file("shrinks.bin", bytes(600));
    Recorder listener;
    StreamManager& manager = StreamManager::instance();
    FileStream* stream = manager.open(name.c_str(), 200, &listener);
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(stream->readAll());
    // This lets the first 200-byte chunk arrive before the file is shortened.
    runCompletions();
    // The file loses its end while it is being read.
    std::filesystem::resize_file(name, 200);
    for (int round = 0; round < 20 && listener.calls == 0; ++round) {
        // The next chunk would start at offset 200, which is now the end of the file. That failure
        // has to reach the listener and take the stream off the pending list.
        manager.service();
        runCompletions();
    }
    EXPECT_EQ(listener.calls, 1);
    EXPECT_NE(listener.error, 0u);
    EXPECT_EQ(manager.pendingCount(), 0u);
    manager.close(stream);
}

}  // namespace
