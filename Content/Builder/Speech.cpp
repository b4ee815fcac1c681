#include "Speech.h"

#include "Writers/SampleWriter.h"

#include <espeak-ng/speak_lib.h>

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

namespace content {
namespace {

constexpr const char* k_voiceName = "en-us";
constexpr int k_wordsPerMinute = 155;
constexpr double k_peak = 0.7 * 32767.0;
constexpr int k_silence = 200;  // a sample below this level counts as silence when trimming
constexpr std::uint32_t k_edgeMs = 40;  // silence kept before and after the words

// What the child's synthesiser hands back.
std::vector<std::int16_t> g_childSamples;

int collect(short* wave, int count, espeak_EVENT*) {
    if (wave && count > 0) g_childSamples.insert(g_childSamples.end(), wave, wave + count);
    return 0;
}

std::once_flag g_setUpOnce;
int g_synthRate = 0;

// Sets up the synthesiser once in this process, before any child is forked.
void setUpSynthesiser() {
    std::call_once(g_setUpOnce, [] {
        const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
        if (rate <= 0) throw std::runtime_error("content builder: the speech synthesiser could not start");
        espeak_SetSynthCallback(collect);
        if (espeak_SetVoiceByName(k_voiceName) != EE_OK)
            throw std::runtime_error(std::string("content builder: no speech voice ") + k_voiceName);
        espeak_SetParameter(espeakRATE, k_wordsPerMinute, 0);
        g_synthRate = rate;
    });
    if (g_synthRate <= 0) throw std::runtime_error("content builder: the speech synthesiser could not start");
}

bool writeAll(int fd, const void* data, std::size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool readAll(int fd, void* data, std::size_t size) {
    char* p = static_cast<char*>(data);
    while (size > 0) {
        const ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Speaks `text` in a forked child and reads its samples (at the synthesiser's rate) back.
std::vector<std::int16_t> speakInChild(const std::string& text) {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("content builder: no pipe for the speech child");
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(fds[0]);
        ::close(fds[1]);
        throw std::runtime_error("content builder: cannot fork a speech child");
    }
    if (child == 0) {
        ::close(fds[0]);
        g_childSamples.clear();
        const espeak_ERROR spoken =
            espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0, espeakCHARS_UTF8, nullptr, nullptr);
        espeak_Synchronize();
        const std::uint32_t count = spoken == EE_OK ? static_cast<std::uint32_t>(g_childSamples.size()) : 0;
        const bool ok = writeAll(fds[1], &count, sizeof count) &&
                        writeAll(fds[1], g_childSamples.data(), count * sizeof(std::int16_t));
        ::_exit(ok && spoken == EE_OK ? 0 : 1);
    }
    ::close(fds[1]);
    std::uint32_t count = 0;
    std::vector<std::int16_t> samples;
    bool ok = readAll(fds[0], &count, sizeof count);
    if (ok) {
        samples.resize(count);
        ok = readAll(fds[0], samples.data(), count * sizeof(std::int16_t));
    }
    ::close(fds[0]);
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    if (!ok || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || samples.empty())
        throw std::runtime_error("content builder: the speech child failed on \"" + text + "\"");
    return samples;
}

// The words without the synthesiser's leading and trailing silence, with a short edge kept.
std::vector<std::int16_t> trimmed(const std::vector<std::int16_t>& in, std::uint32_t rate) {
    auto loud = [](std::int16_t s) { return std::abs(static_cast<int>(s)) >= k_silence; };
    const auto first = std::find_if(in.begin(), in.end(), loud);
    if (first == in.end()) return in;
    const auto last = std::find_if(in.rbegin(), in.rend(), loud).base();
    const std::size_t edge = rate * k_edgeMs / 1000;
    const std::size_t begin = static_cast<std::size_t>(first - in.begin()) > edge ? first - in.begin() - edge : 0;
    const std::size_t end = std::min(in.size(), static_cast<std::size_t>(last - in.begin()) + edge);
    return std::vector<std::int16_t>(in.begin() + static_cast<std::ptrdiff_t>(begin),
                                     in.begin() + static_cast<std::ptrdiff_t>(end));
}

void normalise(std::vector<std::int16_t>& pcm) {
    int peak = 1;
    for (std::int16_t s : pcm) peak = std::max(peak, std::abs(static_cast<int>(s)));
    const double gain = k_peak / peak;
    for (std::int16_t& s : pcm) s = static_cast<std::int16_t>(std::clamp(std::lround(s * gain), -32768L, 32767L));
}

std::vector<std::uint8_t> sampleFile(const std::vector<std::int16_t>& pcm) {
    SampleWriterOptions options;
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
    const std::uint32_t common = std::gcd(fromRate, toRate);
    const std::uint64_t up = toRate / common, down = fromRate / common;
    const double cutoff = 0.95 * std::min(1.0, static_cast<double>(toRate) / fromRate);
    std::vector<double> filters(up * k_taps);
    for (std::uint64_t phase = 0; phase < up; ++phase)
        for (int t = 0; t < k_taps; ++t) {
            const double x = (t - k_halfTaps + 1) - static_cast<double>(phase) / up;
            const double sinc = x == 0 ? 1.0 : std::sin(pi * cutoff * x) / (pi * cutoff * x);
            const double window = 0.5 + 0.5 * std::cos(pi * x / k_halfTaps);  // Hann
            filters[phase * k_taps + t] = cutoff * sinc * window;
        }
    const std::size_t outCount = static_cast<std::size_t>(in.size() * up / down);
    std::vector<std::int16_t> out(outCount);
    for (std::size_t i = 0; i < outCount; ++i) {
        const std::uint64_t position = i * down;
        const long first = static_cast<long>(position / up) - k_halfTaps + 1;
        const double* filter = &filters[(position % up) * k_taps];
        double sum = 0;
        for (int t = 0; t < k_taps; ++t) {
            const long j = first + t;
            if (j >= 0 && j < static_cast<long>(in.size())) sum += in[static_cast<std::size_t>(j)] * filter[t];
        }
        out[i] = static_cast<std::int16_t>(std::clamp(std::lround(sum), -32768L, 32767L));
    }
    return out;
}

std::vector<std::int16_t> speak(const std::string& text) {
    setUpSynthesiser();
    std::vector<std::int16_t> pcm = resample(trimmed(speakInChild(text), static_cast<std::uint32_t>(g_synthRate)),
                                             static_cast<std::uint32_t>(g_synthRate), k_voiceRate);
    normalise(pcm);
    return pcm;
}

std::vector<std::vector<std::uint8_t>> speakAll(const std::vector<std::string>& texts, unsigned threads) {
    setUpSynthesiser();  // before the pool's threads exist, so every child forks from the same state
    if (threads == 0) threads = std::max(1u, std::thread::hardware_concurrency());
    threads = std::min<unsigned>(threads, static_cast<unsigned>(std::max<std::size_t>(texts.size(), 1)));
    std::vector<std::vector<std::uint8_t>> files(texts.size());
    std::atomic<std::size_t> next{0};
    std::mutex failureLock;
    std::exception_ptr failure;
    auto work = [&] {
        for (std::size_t i = next++; i < texts.size(); i = next++) {
            try {
                files[i] = sampleFile(speak(texts[i]));
            } catch (...) {
                std::lock_guard<std::mutex> lock(failureLock);
                if (!failure) failure = std::current_exception();
                next = texts.size();
            }
        }
    };
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t) pool.emplace_back(work);
    for (std::thread& thread : pool) thread.join();
    if (failure) std::rethrow_exception(failure);
    return files;
}

}  // namespace content
