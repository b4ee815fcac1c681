/*
 * Turns texts into 16-bit voice samples by driving a child speaker program over two pipes, then
 * cleaning up what comes back. speak() starts one such program for a single text; speakAll() runs
 * worker threads that each own one and draw texts from a shared counter. The samples pass through
 * trimmed(), resample() and normalise() in that order, and speakAll() then encodes them with
 * sampleFile(). A failure in one worker keeps the others from taking more texts and is rethrown
 * after all have ended.
 */
#include "Speech.h"

#include "Posix/WholeTransfer.h"
#include "Writers/SampleWriter.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <exception>
#include <mutex>
#include <numeric>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace content {
namespace {

constexpr double k_peak = 0.7 * 32767.0;
constexpr int k_silence = 200;  // a sample below this level counts as silence when trimming
constexpr std::uint32_t k_edgeMs = 40;  // silence kept before and after the words

using posix::readAll;
using posix::writeAll;

// One speaker program with a pipe each way; one thread uses it at a time.
class Speaker {
public:
    Speaker() {
        int toChild[2] = {-1, -1}, fromChild[2] = {-1, -1};
        // Close-on-exec keeps these ends out of speakers that other threads spawn meanwhile. A
        // stray copy of the write end would hide the end of input from this child, and close()
        // would wait for it forever. The dup2 copies on 0 and 1 lose the flag, so the child keeps
        // those.
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
            for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]})
                if (fd >= 0) ::close(fd);
            throw std::runtime_error("content builder: no pipe for the speaker");
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, toChild[0], 0);
        posix_spawn_file_actions_adddup2(&actions, fromChild[1], 1);
        char program[] = CONTENT_SPEAKER;
        char* argv[] = {program, nullptr};
        const int spawned = ::posix_spawn(&m_pid, program, &actions, nullptr, argv, environ);
        // The child's ends are closed here too: while the parent held the write end of the answer
        // pipe, a dead child would leave a read blocked instead of ending it.
        posix_spawn_file_actions_destroy(&actions);
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_in = toChild[1];
        m_out = fromChild[0];
        // After a failed spawn the pid is unspecified; zero tells close() there is no child to
        // wait for.
        if (spawned != 0) m_pid = 0;
        std::uint32_t rate = 0;
        // The rate arrives unasked as the first word, so reading it also proves the program is
        // running. Zero is refused because resample() divides by a value derived from it.
        if (spawned != 0 || !readAll(m_out, &rate, sizeof rate) || rate == 0) {
            // A constructor that throws gets no destructor call, so the pipes and the child are
            // released by hand.
            close();
            throw std::runtime_error(std::string("content builder: the speaker ") + CONTENT_SPEAKER + " did not start");
        }
        m_rate = rate;
    }
    ~Speaker() { close(); }
    Speaker(const Speaker&) = delete;
    Speaker& operator=(const Speaker&) = delete;

    std::uint32_t rate() const { return m_rate; }

    // The samples of `text` in `voice` at rate().
    std::vector<std::int16_t> speak(const std::string& text, const Voice& voice) {
        const std::uint32_t nameLength = static_cast<std::uint32_t>(voice.name.size());
        const std::int32_t settings[3] = {voice.pitch, voice.range, voice.wordsPerMinute};
        const std::uint32_t length = static_cast<std::uint32_t>(text.size());
        std::uint32_t count = 0;
        std::vector<std::int16_t> samples;
        // The field order must match the reads in the speaker program. It takes in the whole
        // request before it answers, so writing everything first cannot leave both sides waiting
        // on each other.
        bool ok = writeAll(m_in, &nameLength, sizeof nameLength) && writeAll(m_in, voice.name.data(), nameLength) &&
                  writeAll(m_in, settings, sizeof settings) && writeAll(m_in, &length, sizeof length) &&
                  writeAll(m_in, text.data(), text.size()) && readAll(m_out, &count, sizeof count);
        if (ok) {
            samples.resize(count);
            ok = readAll(m_out, samples.data(), count * sizeof(std::int16_t));
        }
        // The speaker reports a voice or synthesis error as a count of zero, so an empty answer is
        // a failure even when every transfer worked.
        if (!ok || samples.empty())
            throw std::runtime_error("content builder: the speaker failed on \"" + text + "\" in the voice " +
                                     voice.name);
        return samples;
    }

private:
    // Both pipes must be closed before the wait: the child leaves its loop only at the end of its
    // input, and one blocked on writing an answer is released when the reading end goes.
    void close() {
        if (m_in >= 0) ::close(m_in);  // the speaker ends at the end of its input
        if (m_out >= 0) ::close(m_out);
        m_in = m_out = -1;
        if (m_pid > 0) {
            int status = 0;
            while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {}
            m_pid = 0;
        }
    }

    pid_t m_pid = 0;
    int m_in = -1;
    int m_out = -1;
    std::uint32_t m_rate = 0;
};

// The words without the synthesiser's leading and trailing silence, with a short edge kept.
std::vector<std::int16_t> trimmed(const std::vector<std::int16_t>& in, std::uint32_t rate) {
    auto loud = [](std::int16_t s) { return std::abs(static_cast<int>(s)) >= k_silence; };
    const auto first = std::find_if(in.begin(), in.end(), loud);
    // With nothing loud enough to mark the words, the clip is returned as it came.
    if (first == in.end()) return in;
    // base() of the reverse iterator points one past the last loud sample, which makes it an
    // exclusive end.
    const auto last = std::find_if(in.rbegin(), in.rend(), loud).base();
    // At 22050 Hz this is 22050 * 40 / 1000 = 882 samples.
    const std::size_t edge = rate * k_edgeMs / 1000;
    // The comparison comes before the subtraction because the values are unsigned: a first loud
    // sample at 500 with an edge of 882 gives 0, not a wrapped-around index.
    const std::size_t begin = static_cast<std::size_t>(first - in.begin()) > edge ? first - in.begin() - edge : 0;
    const std::size_t end = std::min(in.size(), static_cast<std::size_t>(last - in.begin()) + edge);
    return std::vector<std::int16_t>(in.begin() + static_cast<std::ptrdiff_t>(begin),
                                     in.begin() + static_cast<std::ptrdiff_t>(end));
}

void normalise(std::vector<std::int16_t>& pcm) {
    // Starting at 1 avoids a division by zero for an empty or all-zero clip. A peak of 11468 gives
    // a gain of about 2, so a sample of 5000 becomes 10000.
    int peak = 1;
    for (std::int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
    const double gain = k_peak / peak;
    for (std::int16_t& s : pcm) s = static_cast<std::int16_t>(std::clamp(std::lround(s * gain), -32768L, 32767L));
}

std::vector<std::uint8_t> sampleFile(const std::vector<std::int16_t>& pcm) {
    SampleWriterOptions options;
    // This only labels the file with the rate, so the samples must already have been resampled to
    // it.
    options.m_rate = k_voiceRate;
    return writeSample(pcm, options);
}

}  // namespace

std::vector<std::int16_t> resample(const std::vector<std::int16_t>& in, std::uint32_t fromRate, std::uint32_t toRate) {
    if (fromRate == toRate || in.empty()) return in;
    // Output sample i lies at input position i * down / up; its fraction takes one of `up`
    // phases, each with a filter of its own, computed once.
    constexpr int k_halfTaps = 16;
    constexpr int k_taps = 2 * k_halfTaps;
    const double pi = 3.14159265358979323846;
    // Reducing the ratio keeps the filter table small: 22050 to 16000 has the common divisor 50,
    // so up is 320 and down is 441.
    const std::uint32_t common = std::gcd(fromRate, toRate);
    const std::uint64_t up = toRate / common, down = fromRate / common;
    // When the rate drops, the cutoff drops with it, or frequencies above the new half rate would
    // fold back as false tones. The 0.95 leaves room for the filter's gradual slope.
    const double cutoff = 0.95 * std::min(1.0, static_cast<double>(toRate) / fromRate);
    std::vector<double> filters(up * k_taps);
    for (std::uint64_t phase = 0; phase < up; ++phase)
        for (int t = 0; t < k_taps; ++t) {
            // The distance, in input samples, from the output position to tap t. At phase 0 tap 15
            // sits exactly on it, and x stays above -16 and at most 16, where the window reaches
            // zero.
            const double x = (t - k_halfTaps + 1) - static_cast<double>(phase) / up;
            const double sinc = x == 0 ? 1.0 : std::sin(pi * cutoff * x) / (pi * cutoff * x);
            const double window = 0.5 + 0.5 * std::cos(pi * x / k_halfTaps);  // Hann
            filters[phase * k_taps + t] = cutoff * sinc * window;
        }
    // One second at 22050 Hz gives 22050 * 320 / 441 = 16000 samples.
    const std::size_t outCount = static_cast<std::size_t>(in.size() * up / down);
    std::vector<std::int16_t> out(outCount);
    for (std::size_t i = 0; i < outCount; ++i) {
        // With up 320 and down 441, output sample 1 has position 441: input index 1, phase 121,
        // and taps covering inputs -14 to 17.
        const std::uint64_t position = i * down;
        const long first = static_cast<long>(position / up) - k_halfTaps + 1;
        const double* filter = &filters[(position % up) * k_taps];
        double sum = 0;
        for (int t = 0; t < k_taps; ++t) {
            const long j = first + t;
            // Taps that fall before the start or past the end count as silence.
            if (j >= 0 && j < static_cast<long>(in.size())) sum += in[static_cast<std::size_t>(j)] * filter[t];
        }
        // The filter has negative lobes, so a loud passage can overshoot the 16-bit range.
        out[i] = static_cast<std::int16_t>(std::clamp(std::lround(sum), -32768L, 32767L));
    }
    return out;
}

namespace {

// A text spoken, trimmed, resampled to the voice rate and normalised.
std::vector<std::int16_t> voiced(Speaker& speaker, const std::string& text, const Voice& voice) {
    std::vector<std::int16_t> pcm =
        resample(trimmed(speaker.speak(text, voice), speaker.rate()), speaker.rate(), k_voiceRate);
    normalise(pcm);
    return pcm;
}

}  // namespace

std::vector<std::int16_t> speak(const std::string& text, const Voice& voice) {
    Speaker speaker;
    return voiced(speaker, text, voice);
}

std::vector<std::vector<std::uint8_t>> speakAll(const std::vector<std::string>& texts, unsigned threads) {
    std::vector<SpokenText> spoken;
    for (const std::string& text : texts) spoken.push_back({text, Voice()});
    return speakAll(spoken, threads);
}

std::vector<std::vector<std::uint8_t>> speakAll(const std::vector<SpokenText>& texts, unsigned threads) {
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    // Three texts on eight cores use three threads. An empty list still gets one worker, so a
    // speaker that cannot start is reported even then.
    threads = std::min<unsigned>(threads, static_cast<unsigned>(std::max<std::size_t>(texts.size(), 1)));
    // Sized up front: each worker writes only the slots of the indices it drew, which needs no
    // lock and keeps the order of the texts.
    std::vector<std::vector<std::uint8_t>> files(texts.size());
    std::atomic<std::size_t> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    auto work = [&] {
        try {
            Speaker speaker;
            for (std::size_t i = next++; i < texts.size(); i = next++)
                files[i] = sampleFile(voiced(speaker, texts[i].words, texts[i].voice));
        } catch (...) {
            std::lock_guard<std::mutex> lock(failureLock);
            if (!failure) failure = std::current_exception();
            // Moving the counter to the end stops further draws; texts already being spoken are
            // still finished.
            next = texts.size();
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    // After the joins no worker is left, so the failure can be read without the lock.
    for (std::thread& thread : pool) thread.join();
    if (failure) std::rethrow_exception(failure);
    return files;
}

}  // namespace content
