#include "Utilities/FDebug.h"

#include "Utilities/FErrorReporter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

const char16_t* const k_messages[23] = {
    u"An error occured using your internet connection.",
    u"No",
    u"The application has generated an unknown error and is unable to continue.",
    u"The application has performed an illegal operation. If this is recurrent, please contact the application "
    u"developer with the following internal message.",
    u"Do you want to check if an update is available?",
    u"This internal information for debugging purposes:",
    u"There was a problem initializing the sound driver. Sound is required to execute this application. Make sure your "
    u"drivers are properly installed and up to date.",
    u"We are sorry but the application encountered a fatal error that will force it to quit.",
    u"We are sorry, your screen doesn't seem to be able to support the native resolution required by this application.",
    u"A file required by the application is corrupted. You should repair the installation of the application.",
    u"We are sorry, this game requires the usage of a fully compliant OpenGL 1.1 graphical adapter with at least 4 "
    u"megabytes of VRAM. The information returned by the system indicates it is not fully compliant.",
    u"The application could not start.  There seems to be another instance of the application that has failed to "
    u"terminate normally. Please log out from your account and start the game again afterwards, or reboot. ",
    u"Remember my decision",
    u"A graphic adapter error occured while drawing a frame. This might happen if your system has not enough video "
    u"memory (VRAM) to draw a frame or if your driver is out of date. Please verify with your system vendor to obtain "
    u"the latest generation of drivers for your computer.",
    u"",
    u"A file required by the application is missing. You should repair the installation of the application.",
    u"There was a problem using the sound driver. The application received an error message to a standard query.",
    u"This computer's operating system is too old to run this application. Please refer to the application's minimal "
    u"requirements for more information.",
    u"Could not get the computer's Windows version. This may signify an unsupported operating system. Please refer to "
    u"the application's minimal requirements for more information.",
    u"A system error occured. A system function returned an invalid result.",
    u"A string is not valid. Usually this means a corrupted file, but it may be caused by an inadvertent user entry "
    u"not supported by the application.",
    u"Yes",
    u"A graphic adapter error occured while initializing the graphical module. This might happen if your graphic "
    u"adapter is not supporting the basic subset of functionnalities required by the application, the amount of video "
    u"RAM is not adequate or if the driver is out of date. Please verify with your system vendor to obtain the latest "
    u"generation of drivers for your computer.",
};

}  // namespace

namespace FDebug {

CordavinException::CordavinException(const FString& text) : wruntime_error("") {
    const std::size_t n = std::min<std::size_t>(text.size(), sizeof m_text - 1);
    for (std::size_t i = 0; i < n; ++i) m_text[i] = static_cast<char>(text[i] & 0xFF);
    m_text[n] = '\0';
}

}  // namespace FDebug

const FString& messageText(int number) {
    static const FString* table = [] {
        auto* t = new FString[23];
        for (int i = 0; i < 23; ++i) t[i] = FString(k_messages[i]);
        return t;
    }();
    static const FString empty;
    return (number >= 0 && number < 23) ? table[number] : empty;
}

FErrorBuilder::FErrorBuilder(const char* sourceFile, int line) : m_sourceFile(sourceFile), m_line(line) {}

FErrorBuilder& FErrorBuilder::operator<<(const FString& text) {
    m_text += text;
    return *this;
}
FErrorBuilder& FErrorBuilder::operator<<(const char16_t* text) {
    if (text) m_text += text;
    return *this;
}
FErrorBuilder& FErrorBuilder::operator<<(std::u16string_view text) {
    m_text += text;
    return *this;
}
FErrorBuilder& FErrorBuilder::operator<<(const char* text) {
    if (text) m_text += FString::fromUtf8Lenient(text);
    return *this;
}
FErrorBuilder& FErrorBuilder::operator<<(const std::string& text) {
    m_text += FString::fromUtf8Lenient(text);
    return *this;
}
FErrorBuilder& FErrorBuilder::operator<<(char c) {
    m_text.push_back(static_cast<char16_t>(static_cast<unsigned char>(c)));
    return *this;
}
FErrorBuilder& FErrorBuilder::operator<<(char16_t c) {
    m_text.push_back(c);
    return *this;
}
FErrorBuilder& FErrorBuilder::operator<<(long long value) { return *this << std::to_string(value); }
FErrorBuilder& FErrorBuilder::operator<<(unsigned long long value) { return *this << std::to_string(value); }
FErrorBuilder& FErrorBuilder::operator<<(double value) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%g", value);
    return *this << buf;
}

FString FErrorBuilder::tag() const {
    // The path as the build saw it: "..\..\..\Source\<folder>\<file>".
    std::string path = m_sourceFile ? m_sourceFile : "";
    std::replace(path.begin(), path.end(), '/', '\\');
    const std::size_t at = path.rfind("\\Source\\");
    if (at != std::string::npos) {
        path = "..\\..\\.." + path.substr(at);
    } else {
        const std::size_t slash = path.rfind('\\');
        if (slash != std::string::npos) path = path.substr(slash + 1);
    }
    return FString::fromUtf8Lenient("\n\n" + path + " (" + std::to_string(m_line) + ")");
}

FErrorBuilder beginError(const char* sourceFile, int line) { return FErrorBuilder(sourceFile, line); }

void raiseError(FErrorBuilder& builder) {
    const FString text = builder.text() + builder.tag();
    if (!FErrorReporter::instance().report(text)) throw FDebug::TreatedException();
    throw FDebug::CordavinException(text);
}
