// Errors are exceptions. Code that detects an error starts a message with beginError, appends
// the message-table header and its specific text, and raises it with raiseError:
//
//     raiseError(beginError(F_SOURCE_TAG) << messageText(19) << u"\n\n" << "CreateSemaphore (NULL)");
//
// or, for the common shape (header, blank line, text):
//
//     F_RAISE(19, "WaitForSingleObjectEx (" << result << ")");
//
// Only the first error of a run is shown; every later error, and every engine wait after it,
// throws FDebug::TreatedException so that all threads unwind. Any thread may raise.
#pragma once

#include "Utilities/FString.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace FDebug {

class wruntime_error : public std::runtime_error {
public:
    explicit wruntime_error(const std::string& text) : std::runtime_error(text) {}
};

// The first error of a run; what() is its text cut to 255 bytes (low byte of each unit).
class CordavinException : public wruntime_error {
public:
    explicit CordavinException(const FString& text);
    const char* what() const noexcept override { return m_text; }

private:
    char m_text[256];
};

// An error was already reported: the thread must unwind.
class TreatedException : public wruntime_error {
public:
    TreatedException() : wruntime_error("") {}
};

}  // namespace FDebug

// Text of the message table entry (23 English entries, numbered from 0).
const FString& messageText(int number);

// The message being built: appends text and decimal numbers.
class FErrorBuilder {
public:
    FErrorBuilder(const char* sourceFile, int line);

    FErrorBuilder& operator<<(const FString& text);
    FErrorBuilder& operator<<(const char16_t* text);
    FErrorBuilder& operator<<(std::u16string_view text);
    FErrorBuilder& operator<<(const char* text);  // ASCII / UTF-8
    FErrorBuilder& operator<<(const std::string& text);
    FErrorBuilder& operator<<(char c);
    FErrorBuilder& operator<<(char16_t c);
    FErrorBuilder& operator<<(long long value);
    FErrorBuilder& operator<<(unsigned long long value);
    FErrorBuilder& operator<<(int value) { return *this << static_cast<long long>(value); }
    FErrorBuilder& operator<<(long value) { return *this << static_cast<long long>(value); }
    FErrorBuilder& operator<<(unsigned value) { return *this << static_cast<unsigned long long>(value); }
    FErrorBuilder& operator<<(unsigned long value) { return *this << static_cast<unsigned long long>(value); }
    FErrorBuilder& operator<<(double value);

    // The text so far, without the source tag.
    const FString& text() const { return m_text; }
    // Two line breaks, the source path as the build saw it, a blank and the line in parentheses.
    FString tag() const;

private:
    FString m_text;
    const char* m_sourceFile;
    int m_line;
};

FErrorBuilder beginError(const char* sourceFile, int line);

// Hands the message (text + tag) to the error reporter and throws: CordavinException for the
// first error of the run, TreatedException otherwise. Never returns.
[[noreturn]] void raiseError(FErrorBuilder& builder);
[[noreturn]] inline void raiseError(FErrorBuilder&& builder) { raiseError(builder); }

// The tag names the file and line that raised, as this build has them, so that an error a player
// reports leads straight to the code that raised it.
#define F_SOURCE_TAG __FILE__, __LINE__
// Raise message `number` of the table followed by a blank line and the streamed text.
#define F_RAISE(number, streamed) raiseError(beginError(F_SOURCE_TAG) << messageText(number) << u"\n\n" << streamed)
