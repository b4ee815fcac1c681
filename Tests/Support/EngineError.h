// Runs code that should raise an engine error and returns the text its error box shows, without
// the source tag ("<no error>" when no box was shown). The error may be raised on another thread
// that `f` waits for. The error reporter is reset before and after, so each call sees a first
// error.
#pragma once

#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"

#include <functional>
#include <string>

namespace testsupport {

inline std::string engineErrorBox(const std::function<void()>& f);

inline std::string engineError(const std::function<void()>& f) {
    const std::string shown = engineErrorBox(f);
    return shown.substr(0, shown.find("\n\n"));
}

// The specific text of the error: what follows the message's header, without the source tag
// ("<no error>" when none was raised).
inline std::string engineErrorText(const std::function<void()>& f) {
    const std::string shown = engineErrorBox(f);
    const std::size_t start = shown.find("\n\n");
    if (start == std::string::npos) return shown;
    const std::size_t end = shown.find("\n\n", start + 2);
    return shown.substr(start + 2, end == std::string::npos ? std::string::npos : end - start - 2);
}

// The whole text the error box shows.
inline std::string engineErrorBox(const std::function<void()>& f) {
    FErrorReporter& reporter = FErrorReporter::instance();
    reporter.resetForTest();
    std::string shown = "<no error>";
    reporter.setMessageBoxForTest([&](const std::string& text, const std::string&) { shown = text; });
    try {
        f();
    } catch (const FDebug::wruntime_error&) {}
    reporter.setMessageBoxForTest(nullptr);
    reporter.resetForTest();
    return shown;
}

}  // namespace testsupport
