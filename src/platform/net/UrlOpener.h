#pragma once
#include <functional>
#include <string>

namespace rut {

// Opens a link through the operating system, never through a shell. Only https: links open; any
// other is refused with a log line. A window hands over its system opener; without one (headless)
// the request is logged and remembered, and nothing is opened.
class UrlOpener {
public:
    // Opens the link with the system (true when it was handed over). False when none is set.
    using SystemOpener = std::function<bool(const std::string& url, std::string& why)>;

    // True when the link was handed to the system opener, or taken note of headless.
    static bool open(const std::string& url);
    static void setSystemOpener(SystemOpener opener);
    static bool hasSystemOpener();

    // Whether a link may be opened: https, a host, nothing that could be read as something else.
    static bool isAllowed(const std::string& url, std::string& why);

    // The last link asked to open (refused ones too), whether it was refused, and how many were
    // asked for in this run.
    struct Record {
        std::string url;
        bool refused = false;
        int count = 0;
    };
    static Record last();
    static void reset();
};

}  // namespace rut
